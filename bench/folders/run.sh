#!/bin/bash
# Folder-search benchmark: quillaby-cli folders beside the peer duplicate
# finders, in one run, on the same warm-cache data.
#
#   bench/folders/run.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds src/cli/quillaby-cli (default: build). WORK_DIR (default
# /tmp/quillaby-folders-bench) receives the data sets, made once and reused:
#   dupset/   2,000 files, ~518 MB, made by the corpus tool make_dupset.py
#             (seed 1) from the sample photographs;
#   small/    100,000 small files (1 B to 4 KiB, about one in ten a copy).
# Peers (Debian packages, installed with apt-get when missing): jdupes,
# rdfind, rmlint for exact duplicates; dupeGuru's picture mode and
# findimagedupes for similar images. Each command runs once to warm the cache,
# then three times; the median wall time is printed. Prints figures only;
# never fails on a slow result.
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/quillaby-folders-bench}
CORPUS=${QUILLABY_CORPUS:-$ROOT/../shared/corpus}
CLI=$BUILD/src/cli/quillaby-cli
[ -x "$CLI" ] || { echo "no $CLI: build the quillaby-cli target first" >&2; exit 2; }
mkdir -p "$WORK/out"
export XDG_CONFIG_HOME=$WORK/config # the CLI reads no user settings here

need() { # need COMMAND PACKAGE...: installs the packages when the command is missing
    local cmd=$1; shift
    command -v "$cmd" >/dev/null 2>&1 && return 0
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$@" >/dev/null 2>&1 ||
        { apt-get update -qq >/dev/null 2>&1 &&
          apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$@" >/dev/null 2>&1; }
    command -v "$cmd" >/dev/null 2>&1
}
BENCH=$BUILD/bench/folders/folders_bench # the search in-process, without start-up

# timed NAME CMD...: one warm run, three timed; prints the median and keeps
# the last output in $WORK/out/NAME.txt.
timed() {
    local name=$1; shift
    "$@" >"$WORK/out/$name.txt" 2>/dev/null
    local runs=()
    for _ in 1 2 3; do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >"$WORK/out/$name.txt" 2>/dev/null
        t1=$(date +%s%N)
        runs+=($(( (t1 - t0) / 1000000 )))
    done
    local sorted
    sorted=($(printf '%s\n' "${runs[@]}" | sort -n))
    printf '%-28s median %7.3f s   runs %s ms\n' "$name" \
        "$(echo "scale=3; ${sorted[1]} / 1000" | bc)" "${runs[*]}"
    echo "${sorted[1]}" >"$WORK/out/$name.ms"
}

ms() { cat "$WORK/out/$1.ms" 2>/dev/null || echo 0; }
ratio() { [ "$(ms "$2")" -gt 0 ] && echo "scale=2; $(ms "$1") / $(ms "$2")" | bc || echo n/a; }

# Groups and files in groups of our JSON output, per section.
ours_counts() {
    python3 - "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for k in ("duplicates", "similar"):
    g = d[k]["groups"]
    print(f"  {k}: {len(g)} groups, {sum(len(x['items']) for x in g)} files;", end="")
print(f"  files checked {d['filesChecked']}")
PY
}

# Data sets.
DUP=$WORK/dupset/files
if [ ! -d "$DUP" ]; then
    mkdir -p "$WORK/dupset" "$WORK/corpora"
    ln -sfn "$CORPUS/photos" "$WORK/corpora/photos"
    sed "s|/tmp/corpora/photos|$WORK/corpora/photos|" "$CORPUS/tools/make_dupset.py" \
        >"$WORK/make_dupset.py"
    python3 "$WORK/make_dupset.py" "$DUP" 1 || { echo "make_dupset.py failed" >&2; exit 2; }
fi
SMALL=$WORK/small
if [ ! -d "$SMALL" ]; then
    python3 - "$SMALL" <<'PY'
import os, random, sys
root = sys.argv[1]; rnd = random.Random(2); made = []
for i in range(100_000):
    d = os.path.join(root, f"d{i % 100:02d}", f"e{i % 7}")
    os.makedirs(d, exist_ok=True)
    data = rnd.choice(made) if made and rnd.random() < 0.1 else rnd.randbytes(rnd.randint(1, 4096))
    made.append(data) if len(made) < 5000 else None
    open(os.path.join(d, f"f{i:06d}.bin"), "wb").write(data)
PY
fi
echo "dupset: $(find "$DUP" -type f | wc -l) files, $(du -sm "$DUP" | cut -f1) MB;" \
     "small: $(find "$SMALL" -type f | wc -l) files, $(du -sm "$SMALL" | cut -f1) MB"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2)"
echo

for set in dupset small; do
    [ $set = dupset ] && DIR=$DUP || DIR=$SMALL
    echo "== exact duplicates: $set"
    timed "quillaby-$set" "$CLI" folders --no-similar "$DIR"
    ours_counts "$WORK/out/quillaby-$set.txt"
    [ -x "$BENCH" ] && "$BENCH" "$DIR" | sed 's/^/  /'
    if need jdupes jdupes; then
        timed "jdupes-$set" jdupes -r -q "$DIR"
        echo "  jdupes: $(awk 'BEGIN{g=0;f=0;b=1} /^$/{b=1;next} {if(b)g++; b=0; f++} END{print g" groups, "f" files"}' "$WORK/out/jdupes-$set.txt")"
    fi
    if need rdfind rdfind; then
        (cd "$WORK/out" && timed "rdfind-$set" rdfind -dryrun true -outputname "$WORK/out/rdfind-$set.results" "$DIR")
    fi
    if need rmlint rmlint; then
        timed "rmlint-$set" rmlint -T df -o fdupes:stdout "$DIR"
    fi
    echo "  quillaby / jdupes = $(ratio "quillaby-$set" "jdupes-$set")   (goal <= 1.0)"
    echo
done

echo "== similar images: dupset"
timed quillaby-similar "$CLI" folders --similarity 1 "$DUP"
ours_counts "$WORK/out/quillaby-similar.txt"
[ -x "$BENCH" ] && "$BENCH" "$DUP" --similar | sed 's/^/  /'
DUPEGURU_CLI=$CORPUS/tools/dupeguru_cli.py
# dupeGuru's picture reader needs PyQt5, which the package does not pull in.
if need dupeguru dupeguru python3-pyqt5 && python3 -c 'import PyQt5.QtGui' 2>/dev/null; then
    # dupeguru_cli.py keeps its cache under /tmp/corpora/bench/out.
    mkdir -p /tmp/corpora/bench/out
    timed dupeguru-picture python3 "$DUPEGURU_CLI" "$DUP" picture
    echo "  dupeGuru: $(tail -1 "$WORK/out/dupeguru-picture.txt")"
    echo "  quillaby / dupeGuru = $(ratio quillaby-similar dupeguru-picture)   (goal <= 0.2)"
else
    echo "  dupeGuru not installable: recorded figure 14.5 s;" \
         "quillaby / dupeGuru = $(echo "scale=2; $(ms quillaby-similar) / 14500" | bc)"
fi
if need findimagedupes findimagedupes; then
    timed findimagedupes findimagedupes -R -q -t 90% "$DUP"
    echo "  findimagedupes: $(wc -l <"$WORK/out/findimagedupes.txt") groups"
else
    echo "  findimagedupes not installable: recorded figure 34.5 s"
fi
