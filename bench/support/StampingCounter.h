#pragma once

// The window's stopwatch as free-run's ticks are counted: a capture cycle calls its Start first,
// so the times of the Starts are the times the cycles began.

#include "Samples.h"

#include "imaging/controls/IQonPerformanceCounter.h"
#include "imaging/controls/QonPerformanceCounter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qon::bench {

// The real stopwatch, noting when each Start happens and each time it gives.
class StampingCounter final : public IQonPerformanceCounter {
public:
    explicit StampingCounter(std::function<void()> onStart) : onStart_(std::move(onStart)) {}
    std::vector<Clock::time_point> starts;
    std::vector<double> elapsedMs;
    void Start() override
    {
        starts.push_back(Clock::now());
        real_.Start();
        onStart_();
    }
    void GetElapsed(double& milliseconds) override
    {
        real_.GetElapsed(milliseconds);
        elapsedMs.push_back(milliseconds);
    }

private:
    QonPerformanceCounter real_;
    std::function<void()> onStart_;
};

// Ticks of a timer of `periodSeconds` that never started a cycle, from the cycles' starts.
inline double missedTicks(const std::vector<Clock::time_point>& starts, double periodSeconds)
{
    double missed = 0;
    for (std::size_t i = 1; i < starts.size(); ++i)
        missed += std::max(0.0, std::round(secondsBetween(starts[i - 1], starts[i]) / periodSeconds) - 1);
    return missed;
}

} // namespace qon::bench
