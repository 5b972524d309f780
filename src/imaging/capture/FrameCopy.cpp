#include "imaging/capture/FrameCopy.h"

#include "imaging/capture/StreamingCopy.h"
#include "imaging/capture/Unpacking.h"

namespace qon {
namespace {

// One row of B, G, R pixels into R, G, B.
void copySwappingRedAndBlue(const std::uint8_t* __restrict in, std::size_t pixels, std::uint8_t* __restrict out)
{
    for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

bool copyRows(const FrameView& frame, const PixelFormatFacts& f, QonImage& image)
{
    const std::size_t rowBytes = image.stride();
    const std::size_t sourceStride = rowBytes + static_cast<std::size_t>(frame.paddingX);
    const auto rows = static_cast<std::size_t>(frame.height);
    // The last row needs no padding after it.
    if (frame.size < sourceStride * (rows - 1) + rowBytes)
        return false;
    image.beginFrame();
    if (f.bgrOnWire) {
        for (std::size_t y = 0; y < rows; ++y)
            copySwappingRedAndBlue(frame.data + y * sourceStride, static_cast<std::size_t>(frame.width),
                                   image.row(static_cast<int>(y)));
    } else {
        copyPlane(image.data(), frame.data, sourceStride, rowBytes, rows);
    }
    return true;
}

// A packed frame is one bit stream from the first sample to the last; rows need not end on a
// byte, so there is no row padding to skip.
bool unpackFrame(const FrameView& frame, const PixelFormatFacts& f, QonImage& image)
{
    if (frame.paddingX != 0 || frame.size < wireFrameBytes(f.format, frame.width, frame.height))
        return false;
    image.beginFrame();
    unpackSamples(f.packing, frame.data,
                  static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height),
                  reinterpret_cast<std::uint16_t*>(image.data()));
    return true;
}

} // namespace

bool copyFrame(const FrameView& frame, QonImage& image)
{
    if (!frame.data || !frame.format || image.data() == nullptr || frame.paddingX < 0
        || !image.hasGeometry(*frame.format, frame.width, frame.height))
        return false;
    const PixelFormatFacts& f = facts(*frame.format);
    switch (f.packing) {
    case Packing::None:
        return copyRows(frame, f, image);
    case Packing::Lsb10p:
    case Packing::Lsb12p:
    case Packing::GvspPacked12:
        return unpackFrame(frame, f, image);
    }
    outsideEnumeration();
}

} // namespace qon
