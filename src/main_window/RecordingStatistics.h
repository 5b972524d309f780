#pragma once

#include "imaging/controls/IQonRecorder.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace qon {

// The statistics line while a sequence is recorded, in place of free-run's: frames written and
// dropped since it started, and megabytes (10^6 bytes) a second written since the last line,
// for example "記録 120  落 0  85.3 MB/s".
class RecordingStatistics {
public:
    using Clock = std::chrono::steady_clock;

    void start(Clock::time_point now);
    // The line at `now` (called once a second); the bytes become the next line's start.
    QString update(Clock::time_point now, const RecordingProgress& progress);

private:
    Clock::time_point since_{};
    std::uint64_t bytesSince_ = 0;
};

} // namespace qon
