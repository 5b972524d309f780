#pragma once

// A benchmark's targets. Each figure is a ratio of the work to a reference measured in the same
// process, interleaved with it (alternating pairs, each pair's ratio taken), so that what moves
// the machine between runs moves both; the figure is the median of the pairs' ratios and its
// spread their 10th to 90th percentile. Each target becomes counters of the benchmark's line
// and one line of the file named by QON_BENCH_TARGETS, which scripts/bench.sh prints as one
// table with PASS or MISS after all programs have run.

#include "Samples.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qon::bench {

struct Spread {
    double median = 0, low = 0, high = 0;
};

inline Spread spreadOf(const std::vector<double>& values)
{
    return {quantile(values, 0.5), quantile(values, 0.1), quantile(values, 0.9)};
}

// The ratios work[i] / reference[i] of pairs measured one after the other.
inline Spread ratioSpread(const std::vector<double>& work, const std::vector<double>& reference)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < work.size() && i < reference.size(); ++i)
        if (reference[i] > 0)
            ratios.push_back(work[i] / reference[i]);
    return spreadOf(ratios);
}

enum class Bound { AtMost, AtLeast };

inline bool holds(const Spread& figure, Bound bound, double limit)
{
    return bound == Bound::AtMost ? figure.median <= limit : figure.median >= limit;
}

// Appends one target's line to the targets file, if there is one: name, figure, spread, bound,
// limit, PASS or MISS, tab-separated.
inline void recordTarget(const std::string& name, const Spread& figure, Bound bound, double limit)
{
    const char* path = std::getenv("QON_BENCH_TARGETS");
    if (!path || !*path)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\t%.3f\t%.3f\t%.3f\t%s\t%.3f\t%s\n", name.c_str(), figure.median, figure.low, figure.high,
                     bound == Bound::AtMost ? "<=" : ">=", limit, holds(figure, bound, limit) ? "PASS" : "MISS");
        std::fclose(file);
    }
}

// The target as counters of the benchmark's line (`counter`, `counter_lo`, `counter_hi`,
// `counter_pass`) and a line of the targets file named after the benchmark's line.
inline void reportTarget(benchmark::State& state, const std::string& counter, const Spread& figure, Bound bound,
                         double limit, const std::string& name)
{
    state.counters[counter] = figure.median;
    state.counters[counter + "_lo"] = figure.low;
    state.counters[counter + "_hi"] = figure.high;
    state.counters[counter + "_pass"] = holds(figure, bound, limit) ? 1 : 0;
    recordTarget(name + " " + counter, figure, bound, limit);
}

} // namespace qon::bench
