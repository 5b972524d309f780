#!/usr/bin/env bash
# Sets up, builds the benchmarks (Release) into build-bench and runs every benchmark program.
# Further arguments go to each program (for example --benchmark_filter=DisplayUpdate).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQON_BUILD_BENCHMARKS=ON -DQON_BUILD_TESTS=OFF
status=0
for program in build-bench/bin/*_bench; do
  echo "== ${program##*/}"
  "$program" "$@" || status=1
done
exit $status
