#pragma once

#include "imaging/core/QonImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qon {

// What a camera buffer says about the frame in it, in the camera's own layout.
struct FrameView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;                  // bytes the buffer holds
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t paddingX = 0;             // bytes after each row
    std::optional<PixelFormat> format;     // nullopt: a format this program does not show
};

// Copies the frame into `image` when it has the image's format and size and the buffer really
// holds all of it: rows without their padding, B, G, R reordered to R, G, B, packed samples
// unpacked. Returns false and leaves the image alone otherwise. Throws std::bad_alloc when
// the image needs a new buffer (QonImage::beginFrame) and none can be had.
bool copyFrame(const FrameView& frame, QonImage& image);

} // namespace qon
