#pragma once

#include "imaging/controls/StreamStatistics.h"

#include <cstdint>
#include <optional>

namespace qon {

// What the back end counts of the frames it takes from a camera's stream since the open, and
// the statistics that gives with the stream's own counts.
//
// A frame the camera sent that reached no buffer (none was queued, or all its packets were lost)
// shows only as a gap in the ids of the good frames taken, in order: ids between two good frames
// that no failed frame taken between them accounts for. A failed frame's own id is no help (the
// library leaves it as it was when the frame's first packet was lost), nor is the library's count
// of underruns, which counts packets.
class FrameAccount {
public:
    // A frame taken from the stream: good, with its id, or failed (incomplete or damaged).
    void taken(bool good, std::uint64_t id);
    // The good frame last taken is the one a grab returns.
    void shown() { ++shown_; }
    // With the stream's counts of the frames it completed and failed. A frame still queued is
    // counted once taken (as stale, at the latest), so the frames never shown only ever grow.
    StreamStatistics statistics(std::uint64_t completed, std::uint64_t failed) const;

private:
    // The ids that lie between two good frames, from `last` to `id`.
    static std::uint64_t idsBetween(std::uint64_t last, std::uint64_t id);

    std::uint64_t taken_ = 0;
    std::uint64_t shown_ = 0;
    std::uint64_t missed_ = 0;
    std::optional<std::uint64_t> lastGood_;
    std::uint64_t failedSinceGood_ = 0;
};

} // namespace qon
