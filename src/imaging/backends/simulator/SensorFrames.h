#pragma once

#include "imaging/controls/ErrorCodes.h"
#include "imaging/controls/StreamStatistics.h"

#include <chrono>
#include <cstdint>

namespace qon {

// The frames the simulated sensor completes, whether a grab takes them or not, counted from its
// clock: running freely it completes one every frame time, on external trigger one a frame time
// after each pulse. A frame it only makes for a grab (internal trigger, or a sensor without a
// frame time) counts when the grab returns it. It loses none.
class SensorFrames {
public:
    using Clock = std::chrono::steady_clock;

    // Running freely from `at` on.
    void open(Clock::time_point at, std::chrono::milliseconds frameTime, std::chrono::milliseconds triggerPeriod);
    // From `at` on, frames complete as `mode` makes them.
    void setMode(TriggerMode mode, Clock::time_point at);
    // A grab returns a frame; gives its number since the open, from 1.
    std::uint64_t frameReturned();
    StreamStatistics statistics(Clock::time_point now) const;

private:
    // Whether the mode in force completes frames of its own accord, not only for grabs.
    bool clocked() const;
    // The frames that the clock of the mode in force would have completed from the open to `t`.
    std::uint64_t clockFrames(Clock::time_point t) const;
    std::uint64_t completedBy(Clock::time_point t) const;

    Clock::time_point openedAt_;
    std::chrono::milliseconds frameTime_{0};
    std::chrono::milliseconds triggerPeriod_{0};
    TriggerMode mode_ = TriggerMode::Normal;
    Clock::time_point modeSince_;
    // Completed before modeSince_, and those made for grabs since.
    std::uint64_t completed_ = 0;
    std::uint64_t returned_ = 0;
};

} // namespace qon
