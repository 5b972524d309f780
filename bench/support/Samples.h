#pragma once

// Timing samples of a benchmark: each run's figure is a median of per-iteration times, which
// a few preempted iterations on a busy machine do not move.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace qon::bench {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The value below which `fraction` of the samples lie (nearest rank); 0 without samples.
inline double quantile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(rank, samples.size() - 1)];
}

inline double median(const std::vector<double>& samples)
{
    return quantile(samples, 0.5);
}

} // namespace qon::bench
