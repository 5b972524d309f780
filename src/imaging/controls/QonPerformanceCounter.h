#pragma once

#include "imaging/controls/IQonPerformanceCounter.h"

#include <chrono>

namespace qon {

// Stopwatch on the monotonic clock, so wall-clock adjustments never distort a capture time.
class QonPerformanceCounter final : public IQonPerformanceCounter {
public:
    void Start() override { start_ = std::chrono::steady_clock::now(); }
    void GetElapsed(double& milliseconds) override
    {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start_;
        milliseconds = elapsed.count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace qon
