#include "imaging/QonImage.h"

namespace qon {

void QonImage::allocate(PixelFormat format, std::int32_t width, std::int32_t height)
{
    if (hasGeometry(format, width, height) && pixels_)
        return;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                              * static_cast<std::size_t>(bytesPerPixel(format));
    // Zero-filled: the frame is black until the first capture, and its pages are committed now
    // rather than faulted in during the first grabs.
    auto pixels = std::make_unique<std::uint8_t[]>(bytes);
    pixels_ = std::move(pixels);
    format_ = format;
    width_ = width;
    height_ = height;
    ++serial_;
    holdsFrame_ = false;
}

void QonImage::clear()
{
    pixels_.reset();
    width_ = 0;
    height_ = 0;
    ++serial_;
    holdsFrame_ = false;
}

} // namespace qon
