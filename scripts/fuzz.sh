#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs the vCard
# fuzzer. Fails when the fuzzer finds a crash.
#   scripts/fuzz.sh             run for 10 minutes
#   scripts/fuzz.sh --ci        a short bounded run (60 s) for CI
#   scripts/fuzz.sh --runs N    stop after N executions
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=600)
case "${1:-}" in
  --ci) limit=(-max_total_time=60) ;;
  --runs) limit=(-runs="${2:?count}") ;;
  "") ;;
  *) echo "usage: $0 [--ci | --runs N]" >&2; exit 2 ;;
esac

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLABY_FUZZ=ON -DQUILLABY_UI=OFF -DQUILLABY_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target vcard_fuzzer

# Seed with the sample vCards; new finds go to a scratch corpus.
corpus="$build/fuzz-corpus/vcard"
mkdir -p "$corpus" "$build/fuzz-artifacts"
"$build/fuzz/vcard_fuzzer" "${limit[@]}" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" "$corpus" tests/data/contacts
