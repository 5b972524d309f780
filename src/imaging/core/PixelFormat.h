#pragma once

#include "imaging/core/OutsideEnumeration.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qon {

// The pixel formats of the cameras, by their GenICam names. Every fact about a format is in its
// row of one table (PixelFormat.cpp); code that treats formats differently switches over those
// facts' enumerations without a default, and the build stops at one that misses a kind
// (-Werror=switch), so the compiler names each place a new kind needs.
enum class PixelFormat {
    Mono8,
    Mono10,
    Mono12,
    Mono14,
    Mono16,
    Mono10p,
    Mono12p,
    Mono12Packed,
    BayerRG8,
    BayerGR8,
    BayerGB8,
    BayerBG8,
    BayerRG10,
    BayerGR10,
    BayerGB10,
    BayerBG10,
    BayerRG12,
    BayerGR12,
    BayerGB12,
    BayerBG12,
    BayerRG16,
    BayerGR16,
    BayerGB16,
    BayerBG16,
    RGB8,
    BGR8,
};
inline constexpr int pixelFormatCount = static_cast<int>(PixelFormat::BGR8) + 1;

// How a pixel holds its colour.
enum class ColourLayout {
    Mono,  // one grey sample
    Bayer, // one sample through a colour filter mosaic; colour is reconstructed from neighbours
    Rgb,   // three samples, stored R, G, B
};

// The colours of the mosaic's top-left 2 x 2 cell, row by row: RG is R G / G B.
enum class Mosaic { None, RG, GR, GB, BG };

// How the camera sends the samples. The image always holds them unpacked.
enum class Packing {
    None,         // whole bytes per sample, as the image holds them (BGR8 reordered to R, G, B)
    Lsb10p,       // GenICam Mono10p: 10-bit samples one after another, least significant bit first
    Lsb12p,       // GenICam Mono12p: the same with 12-bit samples
    GvspPacked12, // GigE Vision Mono12Packed: two samples in three bytes, high bits whole
};


struct PixelFormatFacts {
    PixelFormat format;
    std::string_view name;
    ColourLayout layout;
    Mosaic mosaic;
    int bits;        // significant bits of a sample: 0 .. 2^bits - 1
    int sampleBytes; // in the image: 1, or 2 (little-endian, the value in the low bits)
    Packing packing;
    bool bgrOnWire;  // sent B, G, R
    int fileBits;    // bits per channel of a full-depth file (.png, .tif): 8 or 16
    std::uint32_t pfnc; // the GenICam pixel format code that cameras report and accept
};

const PixelFormatFacts& facts(PixelFormat format);
// The format of that name, ASCII case ignored; RGB8Packed and BGR8Packed are the older names
// of RGB8 and BGR8.
std::optional<PixelFormat> pixelFormatNamed(std::string_view name);
std::string_view nameOf(PixelFormat format);
// The format of a GenICam pixel format code.
std::optional<PixelFormat> pixelFormatOfCode(std::uint32_t pfnc);

// Channels of the format once converted to be drawn or saved: 1 for grey, 3 (R, G, B) for
// colour, a mosaic's reconstructed.
int shownChannels(PixelFormat format);

// Where the red site lies in a mosaic's top-left 2 x 2 cell; it identifies the order (the
// green sites are the other two of its row and column).
struct MosaicSite {
    int x = 0, y = 0;
};
MosaicSite redSite(Mosaic mosaic);
// The channel (0 R, 1 G, 2 B) that the mosaic samples at (x, y) of the frame.
int mosaicChannelAt(Mosaic mosaic, int x, int y);

// Samples per pixel in the image (3 for RGB, else 1) and bytes per pixel.
int samplesPerPixel(PixelFormat format);
int bytesPerPixel(PixelFormat format);
// Bytes of a whole frame as the camera sends it, packed formats packed, without padding.
std::size_t wireFrameBytes(PixelFormat format, std::int32_t width, std::int32_t height);

} // namespace qon
