#pragma once

namespace qon {

// A millisecond stopwatch.
class IQonPerformanceCounter {
public:
    virtual ~IQonPerformanceCounter() = default;
    virtual void Start() = 0;
    // Milliseconds since the last Start.
    virtual void GetElapsed(double& milliseconds) = 0;
};

} // namespace qon
