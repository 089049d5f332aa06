#!/usr/bin/env bash
# Figures of the photo scan. Usage: bench/scan/run.sh BUILD_DIR [LIBRARY_DIR] [PHOTOS]
# Generates the library once (12 MP JPEGs from /work/shared/corpus), then
# prints the full scan, the rescan, djpeg -scale 1/8 over the same JPEGs on
# every core, and the synthetic 100,000-asset rescan.
set -euo pipefail
build=${1:?build folder}
lib=${2:-/tmp/quillaby-scan-bench/lib}
photos=${3:-2000}
bench="$build/bench/scan/scan_bench"
export QT_QPA_PLATFORM=offscreen
if [ ! -d "$lib" ]; then
    "$bench" generate "$lib" --photos "$photos" --videos 50
fi
"$bench" folder "$lib"
jobs=$(nproc)
start=$(date +%s.%N)
find "$lib" -name '*.jpg' -print0 |
    xargs -0 -P"$jobs" -n20 sh -c 'for f; do djpeg -scale 1/8 -outfile /dev/null "$f"; done' _
end=$(date +%s.%N)
echo "djpeg -scale 1/8 on $jobs cores: $(find "$lib" -name '*.jpg' | wc -l) JPEGs in $(echo "$end - $start" | bc) s"
"$bench" synthetic 100000
