#pragma once

#include "imaging/controls/IQonRecorder.h"
#include "imaging/core/QonImage.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace qon {

class SequenceFiles;
class SequenceIndex;

// How much the queue of frames waiting for the disk may hold, the frame being written counted.
struct RecorderLimits {
    std::uint64_t bytes;
    std::size_t frames;
};
// 1 GiB, or two seconds of free-run's 20 frames a second, whichever is less: enough to ride out
// the disk's pauses, not enough to take the memory the frames in use need.
inline constexpr RecorderLimits defaultRecorderLimits{std::uint64_t{1} << 30, 40};

// The recorder: a queue of frame snapshots, written on a thread of its own to a TIFF stack or
// numbered files, each frame with its line in the index (name.csv beside the sequence). A frame
// is counted as written once it and its line are on the disk; the first failure (a full disk)
// ends the sequence, and what was written before it stays whole.
class SequenceRecorder final : public IQonRecorder {
public:
    explicit SequenceRecorder(RecorderLimits limits = defaultRecorderLimits);
    // Ends a sequence still recorded, the queue written for at most a few seconds.
    ~SequenceRecorder() override;

    void Start(const std::string& path, RecordingFormat format) override;
    void Record(const QonImage& frame) override;
    RecordingProgress GetProgress() const override;
    RecordingProgress Stop(Clock::time_point deadline) override;

private:
    void writeFrames();
    std::uint64_t writeFrame(const QonImage& frame);

    RecorderLimits limits_;
    // Made by Start, then used by the writer thread alone until Stop has joined it.
    std::unique_ptr<SequenceFiles> files_;
    std::unique_ptr<SequenceIndex> index_;
    std::thread writer_;

    mutable std::mutex mutex_;
    std::condition_variable queued_; // a frame, or the end, for the writer
    std::condition_variable done_;   // a frame written, for Stop
    std::deque<QonImage> queue_;
    std::uint64_t queuedBytes_ = 0;
    bool writing_ = false; // the writer holds a frame
    bool accepting_ = false;
    bool ending_ = false;
    RecordingProgress progress_;
};

} // namespace qon
