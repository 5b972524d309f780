#pragma once

#include "imaging/files/CheckedFile.h"

#include <cstdint>
#include <string>

namespace qon {

class QonImage;

// The index beside a sequence: a CSV file with a header line, then a line per frame written, in
// the order written, from the frame's acquisition record: its number since the device was
// opened, when it was captured (ISO 8601, local time with milliseconds and the offset from
// UTC), how long its grab took in ms, the exposure in µs and the gain. A value the record lacks
// is left empty.
class SequenceIndex {
public:
    // Creates the file (UTF-8 path) with its header line; refuses one that exists. Throws
    // ControlError.
    explicit SequenceIndex(std::string path);

    // Adds the frame's line, on the disk; throws ControlError, and then nothing of it is left.
    void add(const QonImage& frame);
    // Takes back the line added last.
    void takeBack() noexcept;
    // Removes the file of a sequence without frames.
    void remove() noexcept;

private:
    void append(const std::string& line);

    CheckedFile file_;
    std::uint64_t end_ = 0, lastLineAt_ = 0;
};

} // namespace qon
