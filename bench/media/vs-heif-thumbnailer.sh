#!/bin/bash
# HEIC and HEIF photos: a `quillaby-cli scan` of a folder of them (a fresh
# cache each time, so every photo is decoded and measured) against libheif's
# own heif-thumbnailer making a 320 px thumbnail of each file, runs
# interleaved so both see the same machine.
#
#   bench/media/vs-heif-thumbnailer.sh [BUILD_DIR] [WORK_DIR] [PAIRS]
#
# BUILD_DIR holds src/cli/quillaby-cli (default: build; use a Release build
# for figures). WORK_DIR (default /tmp/quillaby-vs-heif) receives a copy of
# every .heic/.heif/.hif file of the sample corpus, Canon and Sony .HIF
# included. PAIRS (default 7) timed pairs after one warm-up run of each.
# heif-thumbnailer uses a file's embedded thumbnail when it has one of at
# least the asked size and decodes the whole picture otherwise, like the
# scan. Prerequisite: the Debian package heif-thumbnailer (installed with
# apt-get when missing and run as root). Prints figures only; never fails on a
# slow result.
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/quillaby-vs-heif}
PAIRS=${3:-7}
CORPUS=${QUILLABY_CORPUS:-$ROOT/../shared/corpus}
[ -d "$CORPUS" ] || CORPUS=$ROOT/../../shared/corpus # a worktree one level deeper
CLI=$BUILD/src/cli/quillaby-cli
[ -x "$CLI" ] || { echo "no $CLI: build the quillaby-cli target first" >&2; exit 2; }
if ! command -v heif-thumbnailer >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            heif-thumbnailer >/dev/null 2>&1
    fi
    command -v heif-thumbnailer >/dev/null 2>&1 ||
        { echo "heif-thumbnailer is missing: apt-get install heif-thumbnailer" >&2; exit 2; }
fi

LIB=$WORK/library
mkdir -p "$LIB" "$WORK/out" "$WORK/thumbs"
export XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
i=0
while IFS= read -r -d '' f; do
    i=$((i + 1))
    cp -n "$f" "$LIB/$(printf '%02d' $i)-$(basename "$f")"
done < <(find "$CORPUS" -type f \( -iname '*.heic' -o -iname '*.heif' -o -iname '*.hif' \) -print0 | sort -z)

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
# run NAME CMD...: one run; prints "wall-ms cpu-ms".
run() {
    local name=$1; shift
    /usr/bin/time -f '%e %U %S' -o "$WORK/out/$name.time" "$@" >"$WORK/out/$name.txt" 2>&1
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$WORK/out/$name.time"
}
scan() {
    rm -f "$WORK/scan-cache.json"
    "$CLI" scan --library "$LIB" --cache "$WORK/scan-cache.json"
}
thumbs() {
    for f in "$LIB"/*; do
        heif-thumbnailer -s 320 "$f" "$WORK/thumbs/$(basename "$f").png" || echo "failed: $f"
    done
}
export -f scan thumbs
export CLI LIB WORK

echo "machine: $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "files: $(ls "$LIB" | wc -l), $(du -sm "$LIB" | cut -f1) MB: $(ls "$LIB" | tr '\n' ' ')"
run warm-q bash -c scan >/dev/null
run warm-t bash -c thumbs >/dev/null
declare -A wall=() cpu=()
for ((p = 0; p < PAIRS; p++)); do
    t=$(run quillaby bash -c scan) && wall[q]+="${t% *} " cpu[q]+="${t#* } "
    t=$(run thumbnailer bash -c thumbs) && wall[t]+="${t% *} " cpu[t]+="${t#* } "
done
mq=$(median ${wall[q]}) mt=$(median ${wall[t]}) cq=$(median ${cpu[q]}) ct=$(median ${cpu[t]})
printf '  quillaby scan      median wall %6d ms, cpu %6d ms   (walls %s)\n' "$mq" "$cq" "${wall[q]}"
printf '  heif-thumbnailer   median wall %6d ms, cpu %6d ms   (walls %s)\n' "$mt" "$ct" "${wall[t]}"
echo "  quillaby / heif-thumbnailer = $(echo "scale=2; $mq / $mt" | bc) wall, $(echo "scale=2; $cq / $ct" | bc) cpu"
python3 - "$WORK/out/quillaby.txt" <<'PY'
import json, sys
try:
    doc = json.load(open(sys.argv[1]))
except ValueError:
    print("  the scan printed no JSON:", open(sys.argv[1]).read()[:300]); sys.exit()
skipped = doc.get("skipped", [])
print(f"  scan: {doc.get('checked', '?')} checked, {len(skipped)} skipped"
      + "".join(f"\n    skipped {s}" for s in skipped))
PY
grep -h failed "$WORK/out/thumbnailer.txt" | sed 's/^/  heif-thumbnailer /'
