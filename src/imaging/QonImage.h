#pragma once

#include "imaging/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qon {

// One frame as the camera made it, at full depth and with its mosaic: tightly packed rows (no
// padding) of the format's samples, unpacked (16-bit little-endian containers above 8 bits),
// colour stored R, G, B. It has no pixels (0 x 0) until the capture control prepares it.
class QonImage {
public:
    std::int32_t ImageWidth() const { return width_; }
    std::int32_t ImageHeight() const { return height_; }

    PixelFormat pixelFormat() const { return format_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * bytesPerPixel(format_); }
    std::size_t sizeBytes() const { return stride() * static_cast<std::size_t>(height_); }
    const std::uint8_t* data() const { return pixels_.get(); }
    std::uint8_t* data() { return pixels_.get(); }
    std::uint8_t* row(int y) { return pixels_.get() + stride() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const { return pixels_.get() + stride() * static_cast<std::size_t>(y); }

    // Gives the image this geometry, black and holding no frame. Keeps the buffer, and the frame
    // in it, when the geometry is already right, so capturing into a prepared image never
    // allocates. Throws std::bad_alloc.
    void allocate(PixelFormat format, std::int32_t width, std::int32_t height);
    bool hasGeometry(PixelFormat format, std::int32_t width, std::int32_t height) const {
        return format_ == format && width_ == width && height_ == height;
    }
    void clear();

    // Changes whenever new pixels have been written or the buffer was replaced, so viewers can
    // drop caches of older ones.
    std::uint64_t serial() const { return serial_; }
    // Back ends call this after writing a captured frame into the image.
    void markUpdated()
    {
        ++serial_;
        holdsFrame_ = true;
    }
    // Whether the pixels are a captured frame rather than the black of a prepared image, which
    // must not be taken for one (a saved file of it would look like a capture).
    bool holdsFrame() const { return holdsFrame_; }

private:
    PixelFormat format_ = PixelFormat::Mono8;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::uint64_t serial_ = 0;
    bool holdsFrame_ = false;
};

} // namespace qon
