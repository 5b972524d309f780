#include "imaging/files/SequenceRecorder.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/OutsideEnumeration.h"
#include "imaging/core/Utf8Path.h"
#include "imaging/files/NumberedFiles.h"
#include "imaging/files/SequenceIndex.h"
#include "imaging/files/TiffStack.h"

#include <exception>

namespace qon {
namespace {

// What a sequence still being recorded when the recorder goes has left to write.
constexpr std::chrono::seconds finalDrain{3};

std::unique_ptr<SequenceFiles> filesFor(const std::string& path, RecordingFormat format)
{
    switch (format) {
    case RecordingFormat::TiffStack:
        return std::make_unique<TiffStack>(path);
    case RecordingFormat::FilePerFrame:
        return std::make_unique<NumberedFiles>(path);
    }
    outsideEnumeration();
}

// name.csv beside name.tif (or beside name_000001.tif...).
std::string indexPathOf(const std::string& path)
{
    const std::u8string index = utf8Path(path).replace_extension(".csv").u8string();
    return {index.begin(), index.end()};
}

} // namespace

SequenceRecorder::SequenceRecorder(RecorderLimits limits) : limits_(limits) {}

SequenceRecorder::~SequenceRecorder()
{
    Stop(Clock::now() + finalDrain);
}

void SequenceRecorder::Start(const std::string& path, RecordingFormat format)
{
    if (writer_.joinable())
        throw ControlError("a sequence is being recorded already");
    auto index = std::make_unique<SequenceIndex>(indexPathOf(path));
    try {
        files_ = filesFor(path, format);
    } catch (...) {
        index->remove();
        throw;
    }
    index_ = std::move(index);
    {
        const std::lock_guard lock(mutex_);
        progress_ = {};
        accepting_ = true;
        ending_ = false;
    }
    writer_ = std::thread(&SequenceRecorder::writeFrames, this);
}

void SequenceRecorder::Record(const QonImage& frame)
{
    const std::lock_guard lock(mutex_);
    if (!accepting_)
        return;
    const std::size_t inFlight = queue_.size() + (writing_ ? 1 : 0);
    // The newest frame goes when the queue is full; one frame is always taken, however large.
    if (inFlight > 0 && (inFlight >= limits_.frames || queuedBytes_ + frame.sizeBytes() > limits_.bytes)) {
        ++progress_.dropped;
        return;
    }
    queue_.push_back(frame);
    queuedBytes_ += frame.sizeBytes();
    queued_.notify_one();
}

RecordingProgress SequenceRecorder::GetProgress() const
{
    const std::lock_guard lock(mutex_);
    return progress_;
}

RecordingProgress SequenceRecorder::Stop(Clock::time_point deadline)
{
    if (!writer_.joinable())
        return GetProgress();
    {
        std::unique_lock lock(mutex_);
        accepting_ = false;
        ending_ = true;
        queued_.notify_one();
        done_.wait_until(lock, deadline, [this] { return queue_.empty() && !writing_; });
        // Past the deadline the frames still queued are not written; the one in hand is.
        progress_.dropped += queue_.size();
        for (const QonImage& frame : queue_)
            queuedBytes_ -= frame.sizeBytes();
        queue_.clear();
    }
    writer_.join();
    if (progress_.written == 0) {
        files_->removeEmpty();
        index_->remove();
    }
    files_.reset();
    index_.reset();
    return GetProgress();
}

void SequenceRecorder::writeFrames()
{
    for (;;) {
        QonImage frame;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return !queue_.empty() || ending_; });
            if (queue_.empty())
                return;
            frame = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
        }
        std::uint64_t bytes = 0;
        std::string failure;
        try {
            bytes = writeFrame(frame);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        const std::uint64_t frameBytes = frame.sizeBytes();
        // The pixels go back to the camera's side before the queue has room again.
        frame = QonImage();
        const std::lock_guard lock(mutex_);
        writing_ = false;
        queuedBytes_ -= frameBytes;
        if (failure.empty()) {
            ++progress_.written;
            progress_.bytes += bytes;
        } else {
            // The sequence ends here: the frame that failed and those queued behind it are not
            // written.
            progress_.failure = failure;
            progress_.dropped += 1 + queue_.size();
            queue_.clear();
            queuedBytes_ = 0;
            accepting_ = false;
        }
        done_.notify_all();
        if (!failure.empty())
            return;
    }
}

// The frame and its index line, both or neither.
std::uint64_t SequenceRecorder::writeFrame(const QonImage& frame)
{
    const std::uint64_t bytes = files_->stage(frame);
    try {
        index_->add(frame);
    } catch (...) {
        files_->discard();
        throw;
    }
    try {
        files_->commit();
    } catch (...) {
        index_->takeBack();
        files_->discard();
        throw;
    }
    return bytes;
}

} // namespace qon
