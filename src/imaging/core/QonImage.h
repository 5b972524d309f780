#pragma once

#include "imaging/core/Acquisition.h"
#include "imaging/core/PixelFormat.h"
#include "imaging/core/ViewBalance.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace qon {

// The bytes of one frame. Shared: an image and the viewers that draw or save its frame each hold
// a share, and a back end writes only into a buffer nobody else holds.
using PixelBuffer = std::shared_ptr<std::uint8_t[]>;

// Whether `buffer` has no other holder, so it can be written. The fence makes the last reads
// of a holder that has just let go (on another thread) come before the writes that follow.
bool soleHolder(const PixelBuffer& buffer);

// One frame as the camera made it, at full depth and with its mosaic: tightly packed rows (no
// padding) of the format's samples, unpacked (16-bit little-endian containers above 8 bits),
// colour stored R, G, B. It has no pixels (0 x 0) until the capture control prepares it.
//
// A copy is a snapshot that shares the frame's pixels, not a copy of them: the next frame
// written into the original goes into another buffer (beginFrame), so the snapshot keeps
// showing the frame it was taken of for as long as it lives.
class QonImage {
public:
    QonImage() = default;
    QonImage(const QonImage& other);
    QonImage& operator=(const QonImage& other);
    QonImage(QonImage&&) noexcept = default;
    QonImage& operator=(QonImage&&) noexcept = default;

    std::int32_t ImageWidth() const { return width_; }
    std::int32_t ImageHeight() const { return height_; }

    PixelFormat pixelFormat() const { return format_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * bytesPerPixel(format_); }
    std::size_t sizeBytes() const { return stride() * static_cast<std::size_t>(height_); }
    const std::uint8_t* data() const { return pixels_.get(); }
    const std::uint8_t* row(int y) const { return pixels_.get() + stride() * static_cast<std::size_t>(y); }
    // For writing a frame, after beginFrame().
    std::uint8_t* data() { return pixels_.get(); }
    std::uint8_t* row(int y) { return pixels_.get() + stride() * static_cast<std::size_t>(y); }
    // The same buffer in both: the same frame, unchanged since (nobody writes a shared buffer).
    bool sharesPixelsWith(const QonImage& other) const { return pixels_ && pixels_ == other.pixels_; }

    // Gives the image this geometry, black and holding no frame. Keeps the buffer, and the frame
    // in it, when the geometry is already right, so capturing into a prepared image never
    // allocates. Throws std::bad_alloc.
    void allocate(PixelFormat format, std::int32_t width, std::int32_t height);
    bool hasGeometry(PixelFormat format, std::int32_t width, std::int32_t height) const {
        return format_ == format && width_ == width && height_ == height;
    }
    void clear();

    // Makes the buffer the image's own before a back end writes a whole frame into it: one a
    // snapshot still holds is set aside and the spare taken instead (or a new buffer made, so
    // this throws std::bad_alloc), without copying pixels. What the buffer holds until the frame
    // is written is undefined, so back ends call this only once the frame is sure to be written.
    void beginFrame();
    // Takes over a buffer of this geometry, already filled with a frame, and returns the one it
    // held, which a back end refills once soleHolder() says nobody reads it any more.
    PixelBuffer exchangeFrame(PixelBuffer filled);

    // Changes whenever new pixels have been written or the buffer was replaced.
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

    // How a colour frame is balanced when it is shown or written at 8 bits; it stays with the
    // image through new frames and new geometry, and goes with its snapshots.
    const ViewBalance& viewBalance() const { return viewBalance_; }
    void setViewBalance(const ViewBalance& balance) { viewBalance_ = balance; }

    // How the frame was taken, for the files written of it; the capture control sets it with
    // every grabbed frame, and it goes with the image's snapshots.
    const Acquisition& acquisition() const { return acquisition_; }
    void setAcquisition(Acquisition acquisition) { acquisition_ = std::move(acquisition); }

private:
    PixelFormat format_ = PixelFormat::Mono8;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelBuffer pixels_;
    // The buffer of the frame before, reused by beginFrame once its snapshots are gone, so
    // capturing while a viewer holds the last frame does not allocate for every frame.
    PixelBuffer spare_;
    std::uint64_t serial_ = 0;
    bool holdsFrame_ = false;
    ViewBalance viewBalance_;
    Acquisition acquisition_;
};

} // namespace qon
