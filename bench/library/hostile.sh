#!/bin/bash
# Hostile-tree benchmark: quillaby-cli scan and folders over a tree of files
# no real library holds (huge, sparse, damaged, truncated, special files),
# under /usr/bin/time -v. Prints wall time, peak memory and how many files
# were reported as skipped; never fails on a slow result.
#
#   bench/library/hostile.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds src/cli/quillaby-cli (default: build). WORK_DIR (default
# /tmp/quillaby-hostile-bench) receives the tree (sparse files: little disk).
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
WORK=${2:-/tmp/quillaby-hostile-bench}
CLI=$BUILD/src/cli/quillaby-cli
[ -x "$CLI" ] || { echo "no $CLI: build the quillaby-cli target first" >&2; exit 2; }
rm -rf "$WORK" && mkdir -p "$WORK/tree/sub" "$WORK/config" "$WORK/data"
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
T=$WORK/tree

# A PNG header claiming 30000 x 30000 pixels, then zeros: a 700 MB "picture".
png_head() {
  printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x75\x30\x00\x00\x75\x30\x08\x06\x00\x00\x00'
  printf '\x00\x00\x00\x00'
}
png_head > "$T/huge.png" && truncate -s 700M "$T/huge.png"
png_head > "$T/damaged.png" && head -c 50M /dev/urandom >> "$T/damaged.png"
# A JPEG start, then 2 GB of nothing.
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00' > "$T/sparse.jpg" && truncate -s 2G "$T/sparse.jpg"
# Large files a real camera could write: a 180 MB TIFF-like and JPEG-like file.
printf 'II*\x00' > "$T/big.tif" && head -c 180M /dev/urandom >> "$T/big.tif"
printf '\xff\xd8\xff\xe0' > "$T/big.jpg" && head -c 180M /dev/urandom >> "$T/big.jpg"
for i in $(seq 1 20); do
  head -c $((i * 1000)) /dev/urandom > "$T/sub/random$i.jpg"
  : > "$T/sub/empty$i.png"
  mkfifo "$T/sub/fifo$i.jpg"
done
mkdir -p "$T/closed" && chmod 000 "$T/closed"

run() { # run LABEL COMMAND...: prints wall seconds, peak MB and skipped count
  local label=$1; shift
  /usr/bin/time -v -o "$WORK/time.txt" "$@" > "$WORK/out.json" 2> "$WORK/err.txt"
  local code=$?
  local wall rss skipped
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$WORK/time.txt")
  skipped=$(grep -o '"reason"' "$WORK/out.json" | wc -l)
  printf '%-8s exit %d  wall %s  peak %s MB  skipped %s\n' "$label" "$code" "$wall" "$rss" "$skipped"
}

echo "tree: $(find "$T" -type f | wc -l) files, $(du -sh --apparent-size "$T" | cut -f1) apparent"
run scan "$CLI" scan --library "$T" --cache "$WORK/cache.json"
run folders "$CLI" folders "$T"
chmod 700 "$T/closed"
