// Marks a text of the layers without Qt as one the window translates: the
// text stays as it is here, and Qt's lupdate collects it under `context`
// (scripts/update-translations.sh). The app layer looks it up with
// QCoreApplication::translate(context, text).
#pragma once

#define QUILLABY_TR_NOOP(context, text) text
