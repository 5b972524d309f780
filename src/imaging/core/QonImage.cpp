#include "imaging/core/QonImage.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace qon {

bool soleHolder(const PixelBuffer& buffer)
{
    if (buffer.use_count() != 1)
        return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

QonImage::QonImage(const QonImage& other)
    : format_(other.format_), width_(other.width_), height_(other.height_), pixels_(other.pixels_),
      serial_(other.serial_), holdsFrame_(other.holdsFrame_), viewBalance_(other.viewBalance_),
      acquisition_(other.acquisition_)
{
}

QonImage& QonImage::operator=(const QonImage& other)
{
    if (this != &other) {
        QonImage snapshot(other);
        *this = std::move(snapshot);
    }
    return *this;
}

void QonImage::allocate(PixelFormat format, std::int32_t width, std::int32_t height)
{
    if (hasGeometry(format, width, height) && pixels_)
        return;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                              * static_cast<std::size_t>(bytesPerPixel(format));
    // Zero-filled: the frame is black until the first capture, and its pages are committed now
    // rather than faulted in during the first grabs. Made for overwrite and cleared in one go,
    // as make_shared of an array constructs and destroys its bytes one by one.
    PixelBuffer fresh = std::make_shared_for_overwrite<std::uint8_t[]>(bytes);
    std::memset(fresh.get(), 0, bytes);
    pixels_ = std::move(fresh);
    spare_.reset();
    format_ = format;
    width_ = width;
    height_ = height;
    ++serial_;
    holdsFrame_ = false;
}

void QonImage::clear()
{
    pixels_.reset();
    spare_.reset();
    width_ = 0;
    height_ = 0;
    ++serial_;
    holdsFrame_ = false;
}

void QonImage::beginFrame()
{
    if (!pixels_ || soleHolder(pixels_))
        return;
    if (spare_ && soleHolder(spare_)) {
        std::swap(pixels_, spare_);
        return;
    }
    PixelBuffer fresh = std::make_shared_for_overwrite<std::uint8_t[]>(sizeBytes());
    spare_ = std::exchange(pixels_, std::move(fresh));
}

PixelBuffer QonImage::exchangeFrame(PixelBuffer filled)
{
    spare_.reset();
    return std::exchange(pixels_, std::move(filled));
}

} // namespace qon
