#!/bin/sh
# cli-without-module.sh QUILLABY_CLI: quillaby-cli finds identical files with
# its commands module absent (it links that search itself), and says clearly
# that the module is missing for a command that needs it.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$cli" "$work/quillaby-cli"
mkdir "$work/files"
printf 'same' >"$work/files/a"
printf 'same' >"$work/files/b"
printf 'else' >"$work/files/c"

out=$("$work/quillaby-cli" folders --no-similar "$work/files") || { echo "exit $? without the module"; exit 1; }
case $out in
*'"items": ["'"$work"'/files/a", "'"$work"'/files/b"]'*) ;;
*) echo "unexpected output: $out"; exit 1 ;;
esac

err=$("$work/quillaby-cli" folders "$work/files" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || { echo "exit $status, not 1, when the module is missing"; exit 1; }
case $err in
*"cannot load quillaby-cli-commands.so"*) ;;
*) echo "unclear error: $err"; exit 1 ;;
esac
echo ok
