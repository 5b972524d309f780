#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz and fuzzes the configuration
# reader and the capture control's Open path, seeded with the sample configurations.
# Usage: scripts/fuzz.sh [libFuzzer options]   (default: -max_total_time=60)
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQON_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel
mkdir -p build-fuzz/corpus
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# New inputs go into the first folder; the seeds are only read. A frame of the largest size
# takes 768 MiB, well within the memory limit; an input taking 10 s counts as a hang.
[ $# -eq 0 ] && set -- -max_total_time=60
build-fuzz/bin/config_fuzz -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/ "$@" build-fuzz/corpus configs fuzz/seeds
