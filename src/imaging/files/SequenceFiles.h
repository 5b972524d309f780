#pragma once

#include <cstdint>

namespace qon {

class QonImage;

// Where a sequence's frames go: one file that grows, or a file per frame. A frame goes in two
// steps, so that it and its line in the index are written together or not at all.
class SequenceFiles {
public:
    virtual ~SequenceFiles() = default;
    // Writes the frame, on the disk but not yet part of the sequence; returns its bytes.
    // Throws ControlError, and then nothing of the frame is left.
    virtual std::uint64_t stage(const QonImage& frame) = 0;
    // Makes the staged frame part of the sequence. Throws ControlError.
    virtual void commit() = 0;
    // Takes back the staged frame.
    virtual void discard() noexcept = 0;
    // Removes what a sequence without frames left: no reader would take an empty stack.
    virtual void removeEmpty() noexcept = 0;
};

} // namespace qon
