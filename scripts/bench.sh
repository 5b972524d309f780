#!/usr/bin/env bash
# Sets up (with the packages that only the benchmarks need), builds the benchmarks into
# build-bench, with the same build type and flags as the program (-O3 with debug information),
# and runs every benchmark program. Further arguments go to each program (for example
# --benchmark_filter=DisplayUpdate). At the end, every target the programs measured: its
# figure, the spread over its repetitions (10th to 90th percentile), the limit, PASS or MISS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
scripts/build.sh build-bench -DQON_BUILD_BENCHMARKS=ON -DQON_BUILD_TESTS=OFF
# The targets' lines go to QON_BENCH_TARGETS when it names a file (kept), else to one of its own.
if [ -n "${QON_BENCH_TARGETS:-}" ]; then
  targets=$QON_BENCH_TARGETS
else
  targets=$(mktemp)
  trap 'rm -f "$targets"' EXIT
  export QON_BENCH_TARGETS="$targets"
fi
status=0
for program in build-bench/bin/*_bench; do
  echo "== ${program##*/}"
  "$program" "$@" || status=1
done
echo "== targets"
# A benchmark runs more than once while its iterations are chosen: its last line counts.
awk -F'\t' '
  !($1 in line) { order[++count] = $1 }
  { line[$1] = $0 }
  END {
    for (i = 1; i <= count; ++i) {
      split(line[order[i]], f, "\t")
      printf "%-62s %9.3f  (%.3f - %.3f)  %s %g  %s\n", f[1], f[2], f[3], f[4], f[5], f[6], f[7]
      met += (f[7] == "PASS")
    }
    printf "%d of %d targets met\n", met, count
  }' "$targets"
exit $status
