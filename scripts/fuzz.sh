#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each: the
# vCard reader, the scan cache reader, the image header reader, the photo
# metadata reader and the video probe. Fails when a fuzzer finds a crash.
#   scripts/fuzz.sh             each for 10 minutes
#   scripts/fuzz.sh --ci        a short bounded run (40 s each) for CI
#   scripts/fuzz.sh --runs N    each stops after N executions
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=600)
case "${1:-}" in
  --ci) limit=(-max_total_time=40) ;;
  --runs) limit=(-runs="${2:?count}") ;;
  "") ;;
  *) echo "usage: $0 [--ci | --runs N]" >&2; exit 2 ;;
esac

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLABY_FUZZ=ON -DQUILLABY_UI=OFF -DQUILLABY_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target vcard_fuzzer scan_cache_fuzzer image_header_fuzzer \
  metadata_fuzzer video_probe_fuzzer

# Seed with the sample vCards; new finds go to a scratch corpus.
corpus="$build/fuzz-corpus/vcard"
mkdir -p "$corpus" "$build/fuzz-artifacts"
"$build/fuzz/vcard_fuzzer" "${limit[@]}" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" "$corpus" tests/data/contacts

corpus="$build/fuzz-corpus/scan-cache"
mkdir -p "$corpus"
"$build/fuzz/scan_cache_fuzzer" "${limit[@]}" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" "$corpus" fuzz/seeds/scan-cache

# The picture and video parsers, seeded with small files of every format.
# A slow input (-timeout, seconds) is a finding too: a scan must not stall.
for target in image_header:image-header metadata:metadata video_probe:video; do
  name="${target%%:*}" seeds="${target##*:}"
  corpus="$build/fuzz-corpus/$seeds"
  mkdir -p "$corpus"
  "$build/fuzz/${name}_fuzzer" "${limit[@]}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" \
    "fuzz/seeds/$seeds"
done
