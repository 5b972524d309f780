/*
 * Keeps a CSV index in step with a recorded sequence. Each append writes at a tracked end offset
 * and syncs; the offsets move only after both succeed, so a failed line is cut off again and the
 * last good one can be withdrawn.
 */
#include "imaging/files/SequenceIndex.h"

#include "imaging/core/QonImage.h"
#include "imaging/files/AcquisitionRecord.h"

#include <charconv>
#include <optional>

namespace qon {
namespace {

const char* const header = "frame,captured,grab_ms,exposure_us,gain";

// The shortest text that reads back as the same number, whatever the locale.
std::string number(const std::optional<double>& value)
{
    // A missing value becomes an empty field, keeping the later columns in place.
    if (!value)
        return {};
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, *value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// The line of a frame, without its end.
std::string indexLine(const QonImage& frame)
{
    const Acquisition& a = frame.acquisition();
    const bool timed = a.capturedAt != std::chrono::system_clock::time_point{};
    return std::to_string(a.frameNumber) + ',' + (timed ? isoTime(a.capturedAt) : std::string()) + ','
           + number(a.grabMs) + ',' + number(a.exposureUs) + ',' + number(a.gain);
}

} // namespace

SequenceIndex::SequenceIndex(std::string path) : file_(std::move(path))
{
    try {
        append(std::string(header) + '\n');
    } catch (...) {
        // The destructor does not run when a constructor throws, so the new file is removed here.
        file_.remove();
        throw;
    }
}

void SequenceIndex::append(const std::string& line)
{
    try {
        file_.writeAt(end_, line.data(), line.size());
        file_.sync();
    } catch (...) {
        file_.truncate(end_);
        throw;
    }
    lastLineAt_ = end_;
    end_ += line.size();
}

void SequenceIndex::add(const QonImage& frame)
{
    append(indexLine(frame) + '\n');
}

void SequenceIndex::takeBack() noexcept
{
    // Only one line can be taken back: afterwards both offsets are equal, and a second call
    // changes nothing.
    file_.truncate(lastLineAt_);
    end_ = lastLineAt_;
}

void SequenceIndex::remove() noexcept
{
    file_.remove();
}

} // namespace qon
