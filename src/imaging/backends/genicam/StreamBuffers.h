#pragma once

#include "imaging/core/QonImage.h"
#include "imaging/capture/FrameCopy.h"

#include <cstddef>
#include <vector>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _ArvStream ArvStream;
typedef struct _ArvBuffer ArvBuffer;

namespace qon {

// The buffers a camera's stream fills, each a PixelBuffer, so that an image can take a frame
// over instead of copying it. The library's object that queues a buffer holds a share of it,
// as an image and its snapshots do: a buffer with no other holder (soleHolder) is neither queued
// nor read by anyone, and only such a buffer is queued again, so the camera never writes into
// pixels that are being shown or saved.
//
// The stream always has the same number of buffers queued. Taking a frame over gives it one in
// exchange: one nobody holds any more, or a new one while there are fewer than the limit. With
// a viewer holding one frame and the image another, the limit is reached once and then every
// frame is taken over without allocating.
class StreamBuffers {
public:
    // Queues `queued` new buffers of `payload` bytes on `stream`, which may come to own up to
    // `limit` of them. Throws std::bad_alloc.
    void start(ArvStream* stream, std::size_t payload, int queued, int limit);
    // Makes the frame of `filled`, a buffer just popped from the stream and described by
    // `frame`, the image's frame without copying it, when it is already in the image's layout
    // and the stream can be given a buffer in its place. Then the library's object of `filled`
    // is released and true returned. False otherwise, with nothing changed. Throws
    // std::bad_alloc, before it changes anything, when a new buffer cannot be had.
    bool takeOver(ArvBuffer* filled, const FrameView& frame, QonImage& image);
    // Lets go of every buffer; the stream's objects and images keep those they hold.
    void clear();

private:
    // A buffer nobody else holds, or a new one while the limit allows it; null without either.
    const PixelBuffer* spare();
    void queue(const PixelBuffer& buffer);

    ArvStream* stream_ = nullptr;
    std::size_t payload_ = 0;
    std::size_t limit_ = 0;
    std::vector<PixelBuffer> buffers_;
};

} // namespace qon
