#!/usr/bin/env bash
# Sets up, builds the benchmarks into build-bench, with the same build type and flags as the
# program (-O3 with debug information), and runs every benchmark program.
# Further arguments go to each program (for example --benchmark_filter=DisplayUpdate).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-bench -DQON_BUILD_BENCHMARKS=ON -DQON_BUILD_TESTS=OFF
status=0
for program in build-bench/bin/*_bench; do
  echo "== ${program##*/}"
  "$program" "$@" || status=1
done
exit $status
