#!/usr/bin/env bash
# Refreshes translations/*.ts from the texts in the sources (QML qsTr, C++ tr
# and translate, and the lower layers' QUILLABY_TR_NOOP markers). Translate
# the new entries with Qt Linguist, then commit the .ts files.
set -euo pipefail
cd "$(dirname "$0")/.."
LUPDATE="${LUPDATE:-/usr/lib/qt6/bin/lupdate}"
options=(-locations none -no-obsolete -extensions cpp,hpp,qml
         -tr-function-alias QT_TRANSLATE_NOOP+=QUILLABY_TR_NOOP)
for ts in translations/*.ts; do
    # English needs only the plural forms of texts counted with %n.
    if [ "$(basename "$ts")" = quillaby_en.ts ]; then
        "$LUPDATE" "${options[@]}" -pluralonly src -ts "$ts" "$@"
    else
        "$LUPDATE" "${options[@]}" src -ts "$ts" "$@"
    fi
done
