#!/bin/bash
# Identical files: `quillaby-cli folders --no-similar` against jdupes on the
# same folders, warm cache, runs interleaved so both see the same machine.
#
#   bench/folders/vs-jdupes.sh [BUILD_DIR] [WORK_DIR] [PAIRS]
#
# BUILD_DIR holds src/cli/quillaby-cli (default: build; use a Release build
# for figures). WORK_DIR (default /tmp/quillaby-vs-jdupes) receives the two
# file sets, made once and reused:
#   photos/  about 2,000 files, ~0.5 GB: the sample photographs, random files,
#            same-size and same-prefix decoys and ~400 copies (the corpus tool
#            make_dupset.py, seed 1);
#   small/   50,000 files of 1 to 64 KiB (log-uniform sizes), ~0.8 GB, about
#            one in ten a copy of an earlier file.
# PAIRS (default 7) timed pairs per set, after one warm-up run of each. Prints
# the median wall times, their ratio and whether both found the same groups.
# Set QUILLABY_CLI_BEFORE to another quillaby-cli to time it in the same
# rounds (a before/after comparison). Prerequisite: the Debian package jdupes
# (installed with apt-get when missing and run as root). Prints figures only;
# never fails on a slow result.
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/quillaby-vs-jdupes}
PAIRS=${3:-7}
CORPUS=${QUILLABY_CORPUS:-$ROOT/../shared/corpus}
[ -d "$CORPUS" ] || CORPUS=$ROOT/../../shared/corpus # a worktree one level deeper
CLI=$BUILD/src/cli/quillaby-cli
BEFORE=${QUILLABY_CLI_BEFORE:-}
[ -x "$CLI" ] || { echo "no $CLI: build the quillaby-cli target first" >&2; exit 2; }
if ! command -v jdupes >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq jdupes \
            >/dev/null 2>&1
    fi
    command -v jdupes >/dev/null 2>&1 || { echo "jdupes is missing: apt-get install jdupes" >&2; exit 2; }
fi
mkdir -p "$WORK/out"
export XDG_CONFIG_HOME=$WORK/config # the CLI reads no user settings here

PHOTOS=$WORK/photos/files
if [ ! -d "$PHOTOS" ]; then
    mkdir -p "$WORK/photos" "$WORK/corpora"
    ln -sfn "$CORPUS/photos" "$WORK/corpora/photos"
    sed "s|/tmp/corpora/photos|$WORK/corpora/photos|" "$CORPUS/tools/make_dupset.py" \
        >"$WORK/make_dupset.py"
    python3 "$WORK/make_dupset.py" "$PHOTOS" 1 ||
        { rm -rf "$PHOTOS"; echo "make_dupset.py failed (corpus: $CORPUS)" >&2; exit 2; }
fi
SMALL=$WORK/small
if [ ! -d "$SMALL" ]; then
    python3 - "$SMALL" <<'PY'
import os, random, sys
root = sys.argv[1]; rnd = random.Random(3); made = []
for i in range(50_000):
    d = os.path.join(root, f"d{i % 50:02d}", f"e{i % 10}")
    os.makedirs(d, exist_ok=True)
    if made and rnd.random() < 0.1:
        data = rnd.choice(made)
    else:
        data = rnd.randbytes(int(1024 * 64 ** rnd.random()))
        if len(made) < 2000:
            made.append(data)
    with open(os.path.join(d, f"f{i:05d}.bin"), "wb") as f:
        f.write(data)
PY
fi

# median MS...: the middle value (the lower of the two middles).
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
# run NAME CMD...: one run; prints "wall-ms cpu-ms" (cpu: user + system, which
# a busy machine disturbs less than the wall time). The output lands in
# $WORK/out/NAME.txt.
run() {
    local name=$1; shift
    /usr/bin/time -f '%e %U %S' -o "$WORK/out/$name.time" "$@" >"$WORK/out/$name.txt" 2>/dev/null
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$WORK/out/$name.time"
}
# timing NAME WALLS CPUS: one line of medians.
line() {
    printf '  %-9s median wall %6d ms, cpu %6d ms   (walls %s)\n' "$1" "$2" "$3" "$4"
}

# same_groups QUILLABY_JSON JDUPES_TXT: compares the two sets of groups.
same_groups() {
    python3 - "$1" "$2" <<'PY'
import json, sys
ours = {frozenset(g["items"]) for g in json.load(open(sys.argv[1]))["duplicates"]["groups"]}
theirs, cur = set(), []
for line in open(sys.argv[2], encoding="utf-8", errors="surrogateescape"):
    line = line.rstrip("\n")
    if line:
        cur.append(line)
    elif cur:
        theirs.add(frozenset(cur)); cur = []
if cur:
    theirs.add(frozenset(cur))
files = sum(len(g) for g in ours)
if ours == theirs:
    print(f"  groups agree: {len(ours)} groups, {files} files")
else:
    print(f"  GROUPS DIFFER: quillaby {len(ours)} groups ({files} files), jdupes {len(theirs)};"
          f" only quillaby {len(ours - theirs)}, only jdupes {len(theirs - ours)}")
PY
}

echo "machine: $(nproc) cores,$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "quillaby-cli: $CLI${BEFORE:+ (before: $BEFORE)}; $(jdupes -v | head -1)"
for set in photos small; do
    [ $set = photos ] && DIR=$PHOTOS || DIR=$SMALL
    echo
    echo "== $set: $(find "$DIR" -type f | wc -l) files, $(du -sm "$DIR" | cut -f1) MB"
    declare -A wall=() cpu=()
    run warm-q "$CLI" folders --no-similar "$DIR" >/dev/null
    run warm-j jdupes -r -q "$DIR" >/dev/null
    [ -n "$BEFORE" ] && run warm-b "$BEFORE" folders --no-similar "$DIR" >/dev/null
    who=(quillaby jdupes)
    [ -n "$BEFORE" ] && who+=(before)
    for ((i = 0; i < PAIRS; i++)); do
        for w in "${who[@]}"; do
            case $w in
            quillaby) t=$(run "quillaby-$set" "$CLI" folders --no-similar "$DIR") ;;
            jdupes) t=$(run "jdupes-$set" jdupes -r -q "$DIR") ;;
            before) t=$(run "before-$set" "$BEFORE" folders --no-similar "$DIR") ;;
            esac
            wall[$w]+="${t% *} " cpu[$w]+="${t#* } "
        done
    done
    declare -A mw=() mc=()
    for w in "${who[@]}"; do
        mw[$w]=$(median ${wall[$w]}) mc[$w]=$(median ${cpu[$w]})
        line "$w" "${mw[$w]}" "${mc[$w]}" "${wall[$w]}"
    done
    for w in "${who[@]}"; do
        [ "$w" = jdupes ] && continue
        echo "  $w / jdupes = $(echo "scale=2; ${mw[$w]} / ${mw[jdupes]}" | bc) wall," \
             "$(echo "scale=2; ${mc[$w]} / ${mc[jdupes]}" | bc) cpu"
    done
    same_groups "$WORK/out/quillaby-$set.txt" "$WORK/out/jdupes-$set.txt"
done
