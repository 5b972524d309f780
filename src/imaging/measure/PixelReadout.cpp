/*
 * Formats one pixel's stored samples as text, once the frame is known to exist and to hold the
 * position; the format's facts give the pixel's address, sample width and layout.
 */
#include "imaging/measure/PixelReadout.h"

#include "imaging/core/OutsideEnumeration.h"
#include "imaging/core/QonImage.h"

#include <cstddef>
#include <cstdint>

namespace qon {

std::string readoutText(const QonImage& image, int x, int y)
{
    if (!image.holdsFrame() || x < 0 || y < 0 || x >= image.ImageWidth() || y >= image.ImageHeight())
        return {};
    const PixelFormatFacts& f = facts(image.pixelFormat());
    const std::uint8_t* pixel = image.row(y) + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerPixel(f.format));
    // As stored, stray high bits and all: the readout shows what the camera sent.
    const auto sample = [&](int i) {
        const std::uint8_t* at = pixel + i * f.sampleBytes;
        // Two-byte samples are stored low byte first: bytes 0x34, 0x12 read as 0x34 | 0x12 << 8 =
        // 4660.
        return std::to_string(f.sampleBytes == 1 ? at[0] : at[0] | at[1] << 8);
    };
    std::string text = "x " + std::to_string(x) + "  y " + std::to_string(y) + "  ";
    switch (f.layout) {
    case ColourLayout::Mono:
        return text + sample(0);
    case ColourLayout::Bayer:
        return text + "RGB"[mosaicChannelAt(f.mosaic, x, y)] + ' ' + sample(0);
    case ColourLayout::Rgb:
        return text + "R " + sample(0) + " G " + sample(1) + " B " + sample(2);
    }
    // Each layout above returns, so only a value outside the enumeration gets here.
    outsideEnumeration();
}

} // namespace qon
