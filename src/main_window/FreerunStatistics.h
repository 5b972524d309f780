#pragma once

#include "imaging/controls/StreamStatistics.h"

#include <QString>

#include <chrono>
#include <deque>
#include <optional>

namespace qon {

// The statistics line of free-run: frames shown per second over the last second, and where
// the back end knows them, the camera's delivered frames per second and the counts since
// opening of frames dropped and of frames never shown, for example
// "20.0 fps  カメラ 25.0  欠落 0  未表示 123".
class FreerunStatistics {
public:
    using Clock = std::chrono::steady_clock;

    // Free-run starts: nothing shown yet, the stream's counts as they are now.
    void start(Clock::time_point now, const std::optional<StreamStatistics>& stream);
    void frameShown(Clock::time_point now);
    // The line at `now` (called once a second), and the counts become the next second's start.
    QString update(Clock::time_point now, const std::optional<StreamStatistics>& stream);

private:
    std::deque<Clock::time_point> shown_;
    Clock::time_point since_{};
    std::optional<std::uint64_t> deliveredSince_;
};

} // namespace qon
