/*
 * Derives the sensor's frame count from elapsed time instead of ticking. The count up to the last
 * mode change is stored, and the clock's frames since then are added on demand, so open() comes
 * first and later times must not run backwards.
 */
#include "imaging/backends/simulator/SensorFrames.h"

#include "imaging/core/OutsideEnumeration.h"

namespace qon {

void SensorFrames::open(Clock::time_point at, std::chrono::milliseconds frameTime,
                        std::chrono::milliseconds triggerPeriod)
{
    *this = SensorFrames();
    openedAt_ = at;
    modeSince_ = at;
    frameTime_ = frameTime;
    triggerPeriod_ = triggerPeriod;
}

void SensorFrames::setMode(TriggerMode mode, Clock::time_point at)
{
    // Settled while the old mode is still in force, since clockFrames() counts by mode_.
    completed_ = completedBy(at);
    mode_ = mode;
    modeSince_ = at;
}

std::uint64_t SensorFrames::frameReturned()
{
    if (!clocked())
        ++completed_;
    return ++returned_;
}

StreamStatistics SensorFrames::statistics(Clock::time_point now) const
{
    const std::uint64_t completed = completedBy(now);
    return {completed, 0, completed - returned_};
}

bool SensorFrames::clocked() const
{
    switch (mode_) {
    case TriggerMode::Normal:
        return frameTime_.count() > 0;
    case TriggerMode::External:
        return triggerPeriod_.count() > 0;
    case TriggerMode::Internal:
        return false;
    }
    outsideEnumeration();
}

std::uint64_t SensorFrames::clockFrames(Clock::time_point t) const
{
    if (!clocked())
        return 0;
    const auto sinceOpen = t - openedAt_;
    // Free-running, frame k ends at k frame times; on external trigger, pulse k comes at k
    // periods and its frame ends a frame time later.
    if (mode_ == TriggerMode::Normal)
        return static_cast<std::uint64_t>(sinceOpen / frameTime_);
    // With a period of 100 ms and a frame time of 40 ms, 250 ms gives (250 - 40) / 100 = 2.
    return sinceOpen >= frameTime_ ? static_cast<std::uint64_t>((sinceOpen - frameTime_) / triggerPeriod_) : 0;
}

std::uint64_t SensorFrames::completedBy(Clock::time_point t) const
{
    // At 40 ms per frame, from 100 ms to 210 ms: 5 - 2 = 3 frames.
    return completed_ + clockFrames(t) - clockFrames(modeSince_);
}

} // namespace qon
