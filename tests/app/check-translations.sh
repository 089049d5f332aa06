#!/usr/bin/env bash
# Fails when a text shown to the user cannot be translated: a QML property
# that users see set to a bare string, or a marked text of the sources that
# a catalogue in translations/ does not translate.
# Usage: check-translations.sh SOURCE_DIR LUPDATE
set -euo pipefail
src="$1"
lupdate="$2"
status=0

# 1. QML: visible texts go through qsTr. A line that sets one of these
# properties to a literal with a letter in it must call qsTr.
props='(text|title|header|footer|label|note|message|actionText|deleteVerb|placeholderText|Accessible\.name|Accessible\.description|ToolTip\.text)'
bare=$(grep -rnE "(^\s*|[{,]\s*)${props}\s*:" "$src/src/qml" --include='*.qml' | grep -v 'qsTr' \
       | perl -ne 'my ($where, $code) = /^(.*?:\d+:)(.*)$/; $code =~ s{//.*$}{};
                   while ($code =~ /"((?:[^"\\]|\\.)*)"/g) {
                       (my $t = $1) =~ s/\\u[0-9A-Fa-f]{4}//g;
                       if ($t =~ /[A-Za-z]/) { print; last } }' || true)
if [ -n "$bare" ]; then
    echo "Texts not marked for translation (wrap them in qsTr):"
    echo "$bare"
    status=1
fi

# 2. Every marked text has a translation in every catalogue.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ts in "$src"/translations/*.ts; do
    cp "$ts" "$work/"
    copy="$work/$(basename "$ts")"
    pluralonly=()
    [ "$(basename "$ts")" = quillaby_en.ts ] && pluralonly=(-pluralonly)
    (cd "$src" && "$lupdate" -silent -locations none -no-obsolete -extensions cpp,hpp,qml \
        -tr-function-alias QT_TRANSLATE_NOOP+=QUILLABY_TR_NOOP "${pluralonly[@]}" src -ts "$copy") \
        >/dev/null 2>&1
    untranslated=$(grep -c 'type="unfinished"' "$copy" || true)
    if [ "$untranslated" != "0" ]; then
        echo "$(basename "$ts"): $untranslated text(s) without a translation; run scripts/update-translations.sh and translate:"
        grep -B3 'type="unfinished"' "$copy" | grep '<source>' | head -40
        status=1
    fi
done
exit $status
