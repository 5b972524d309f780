#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qon {

class QonImage;

// How a sequence's frames are written.
enum class RecordingFormat {
    TiffStack,    // one multi-page TIFF file, every page at the frame's full depth
    FilePerFrame, // numbered files of the name's extension: name_000001.tif (or .dng), name_000002.tif...
};

// What a sequence has done so far.
struct RecordingProgress {
    std::uint64_t written = 0; // frames on the disk, each with its line in the index
    std::uint64_t dropped = 0; // frames handed over but not written: the queue was full, or the sequence ended first
    std::uint64_t bytes = 0;   // bytes of the frames written
    std::string failure;       // why the sequence stopped by itself (a full disk); empty while it goes on
};

// Records a sequence of frames beside a small index of them, on a thread of its own: handing a
// frame over never waits for the disk. A failure is thrown as ControlError.
class IQonRecorder {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~IQonRecorder() = default;
    // Starts a sequence named by `path` (UTF-8, with the extension of its files): its files are
    // made now, so a folder that cannot take them is said at once. Refuses a sequence whose
    // files exist already.
    virtual void Start(const std::string& path, RecordingFormat format) = 0;
    // Queues a snapshot of the frame (its pixels are shared, not copied) and returns. When the
    // queue is full the frame is dropped and counted.
    virtual void Record(const QonImage& frame) = 0;
    virtual RecordingProgress GetProgress() const = 0;
    // Ends the sequence: the frames queued are written until `deadline` (those still queued
    // then are dropped), and its files are closed. Returns what it has done in all.
    virtual RecordingProgress Stop(Clock::time_point deadline) = 0;
};

} // namespace qon
