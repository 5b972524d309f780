#include "imaging/backends/genicam/StreamBuffers.h"

#include <arv.h>

#include <cstdint>

namespace qon {
namespace {

void releaseShare(gpointer share)
{
    delete static_cast<PixelBuffer*>(share);
}

} // namespace

void StreamBuffers::start(ArvStream* stream, std::size_t payload, int queued, int limit)
{
    clear();
    stream_ = stream;
    payload_ = payload;
    limit_ = static_cast<std::size_t>(limit);
    buffers_.reserve(limit_);
    for (int i = 0; i < queued; ++i)
        queue(*spare());
}

const PixelBuffer* StreamBuffers::spare()
{
    for (const PixelBuffer& buffer : buffers_)
        if (soleHolder(buffer))
            return &buffer;
    if (buffers_.size() >= limit_)
        return nullptr;
    // Never read before the camera has filled it.
    buffers_.push_back(std::make_shared_for_overwrite<std::uint8_t[]>(payload_));
    return &buffers_.back();
}

void StreamBuffers::queue(const PixelBuffer& buffer)
{
    // The library's object only borrows the memory; its share ends when the object does (popped
    // and taken over, or the stream destroyed, perhaps on the teardown thread).
    arv_stream_push_buffer(stream_, arv_buffer_new_full(payload_, buffer.get(), new PixelBuffer(buffer), releaseShare));
}

bool StreamBuffers::takeOver(ArvBuffer* filled, const FrameView& frame, QonImage& image)
{
    const auto* share = static_cast<const PixelBuffer*>(arv_buffer_get_user_data(filled));
    if (!share || !frame.data || !frame.format || !image.hasGeometry(*frame.format, frame.width, frame.height))
        return false;
    const PixelFormatFacts& f = facts(*frame.format);
    const std::size_t bytes = image.sizeBytes();
    // Rows without padding in the image's sample order: chunk data after the image, or a part's
    // header before it, stay in the buffer unread.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(share->get());
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(frame.data);
    if (f.packing != Packing::None || f.bgrOnWire || frame.paddingX != 0 || frame.size < bytes || at < start
        || at - start > payload_ || payload_ - (at - start) < bytes)
        return false;
    const PixelBuffer* replacement = spare();
    if (!replacement)
        return false;
    queue(*replacement);
    image.exchangeFrame(PixelBuffer(*share, share->get() + (at - start)));
    g_object_unref(filled);
    return true;
}

void StreamBuffers::clear()
{
    buffers_.clear();
    stream_ = nullptr;
    payload_ = 0;
    limit_ = 0;
}

} // namespace qon
