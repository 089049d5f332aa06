#!/bin/bash
# Look-alike images: quillaby-cli folders beside dupeGuru's picture mode on a
# folder of 263 real pictures with 351 planted copies (make_lookalikes.sh),
# interleaved, warm cache. Prints the median wall time of each, the ratio, and
# how many planted copies each found and how many groups join different
# pictures. Figures only; never fails on a slow result.
#
#   bench/similar/run.sh [BUILD_DIR] [WORK_DIR]
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/quillaby-lookalike-bench}
CLI=$BUILD/src/cli/quillaby-cli
HERE=$ROOT/bench/similar
[ -x "$CLI" ] || { echo "no $CLI: build the quillaby-cli target first" >&2; exit 2; }
"$HERE/make_lookalikes.sh" "$WORK/files" || exit 2
export XDG_CONFIG_HOME=$WORK/config # no user settings
# dupeGuru (Debian's package, run with Debian's /usr/bin/python3) reads
# pictures with Qt 5: without Qt 5's WebP plugin it skips every WebP file.
dupeguru=0
if [ -d /usr/share/dupeguru ]; then
    dupeguru=1
    ls /usr/lib/*/qt5/plugins/imageformats/libqwebp.so >/dev/null 2>&1 ||
        echo "note: no Qt 5 WebP plugin (apt-get install qt5-image-formats-plugins): dupeGuru skips the WebP files"
fi

ms() { # ms OUT CMD...: wall milliseconds of one run, its stdout into OUT
    local out=$1; shift
    local t0 t1
    t0=$(date +%s%N)
    "$@" >"$out" 2>/dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

ours=() peer=()
"$CLI" folders --similarity 1 "$WORK/files" >/dev/null 2>&1 # warm the page cache
for _ in 1 2 3; do
    ours+=("$(ms "$WORK/ours.json" "$CLI" folders --similarity 1 "$WORK/files")")
    [ $dupeguru = 1 ] && peer+=("$(ms "$WORK/dupeguru.txt" /usr/bin/python3 "$HERE/dupeguru_groups.py" "$WORK/files")")
done
echo "quillaby-cli folders (Normal):  median $(median "${ours[@]}") ms  (runs ${ours[*]})"
echo "  $(python3 "$HERE/score.py" "$WORK/truth.tsv" "$WORK/ours.json")"
if [ $dupeguru = 1 ]; then
    echo "dupeGuru picture mode (90 %):  median $(median "${peer[@]}") ms  (runs ${peer[*]})"
    echo "  $(python3 "$HERE/score.py" "$WORK/truth.tsv" "$WORK/dupeguru.txt" --dupeguru)"
    echo "quillaby / dupeGuru = $(echo "scale=2; $(median "${ours[@]}") / $(median "${peer[@]}")" | bc)   (goal <= 0.3)"
else
    echo "dupeGuru is not installed: apt-get install dupeguru"
fi
if [ -x "$BUILD/bench/similar/lookalike_pairs_bench" ]; then
    "$BUILD/bench/similar/lookalike_pairs_bench" "$WORK/truth.tsv" "$WORK/files"
fi
