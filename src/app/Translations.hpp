// Translations: the window's own texts and Qt's (standard buttons and
// dialogs) in the user's language. Installed once on the GUI thread, before
// the window loads; the translators live as long as the application object.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace quillaby::Translations {

// Loads Quillaby's catalogue for `locale` (built into the program) and Qt's
// own from the system's Qt translations, and installs both into `app`.
// English plural forms are always installed under the locale's catalogue.
// Returns whether Quillaby's catalogue for the locale was found.
bool install(QCoreApplication& app, const QLocale& locale = QLocale());

} // namespace quillaby::Translations
