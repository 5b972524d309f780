/*
 * Answers questions about a pixel format from one constant table, indexed directly by the
 * enumerator's value. Names and numeric codes coming from outside are turned into a PixelFormat by
 * linear search, and an unknown one gives nullopt; from there on the other functions read the
 * format's row through facts() and derive channel counts, byte sizes and names from it. The mosaic
 * functions work from the Mosaic value alone. Nothing here changes at run time, so calls need no
 * order and no locking.
 */
#include "imaging/core/PixelFormat.h"

#include "imaging/core/AsciiCase.h"

#include <array>

namespace qon {
namespace {

using enum PixelFormat;
using L = ColourLayout;
using M = Mosaic;
using P = Packing;

constexpr std::array<PixelFormatFacts, pixelFormatCount> table{{
    // format       name            layout    mosaic bits bytes packing          bgr    file PFNC code
    {Mono8,        "Mono8",        L::Mono,  M::None, 8,  1, P::None,         false, 8,  0x01080001},
    {Mono10,       "Mono10",       L::Mono,  M::None, 10, 2, P::None,         false, 16, 0x01100003},
    {Mono12,       "Mono12",       L::Mono,  M::None, 12, 2, P::None,         false, 16, 0x01100005},
    {Mono14,       "Mono14",       L::Mono,  M::None, 14, 2, P::None,         false, 16, 0x01100025},
    {Mono16,       "Mono16",       L::Mono,  M::None, 16, 2, P::None,         false, 16, 0x01100007},
    {Mono10p,      "Mono10p",      L::Mono,  M::None, 10, 2, P::Lsb10p,       false, 16, 0x010A0046},
    {Mono12p,      "Mono12p",      L::Mono,  M::None, 12, 2, P::Lsb12p,       false, 16, 0x010C0047},
    {Mono12Packed, "Mono12Packed", L::Mono,  M::None, 12, 2, P::GvspPacked12, false, 16, 0x010C0006},
    {BayerRG8,     "BayerRG8",     L::Bayer, M::RG,   8,  1, P::None,         false, 8,  0x01080009},
    {BayerGR8,     "BayerGR8",     L::Bayer, M::GR,   8,  1, P::None,         false, 8,  0x01080008},
    {BayerGB8,     "BayerGB8",     L::Bayer, M::GB,   8,  1, P::None,         false, 8,  0x0108000A},
    {BayerBG8,     "BayerBG8",     L::Bayer, M::BG,   8,  1, P::None,         false, 8,  0x0108000B},
    {BayerRG10,    "BayerRG10",    L::Bayer, M::RG,   10, 2, P::None,         false, 16, 0x0110000D},
    {BayerGR10,    "BayerGR10",    L::Bayer, M::GR,   10, 2, P::None,         false, 16, 0x0110000C},
    {BayerGB10,    "BayerGB10",    L::Bayer, M::GB,   10, 2, P::None,         false, 16, 0x0110000E},
    {BayerBG10,    "BayerBG10",    L::Bayer, M::BG,   10, 2, P::None,         false, 16, 0x0110000F},
    {BayerRG12,    "BayerRG12",    L::Bayer, M::RG,   12, 2, P::None,         false, 16, 0x01100011},
    {BayerGR12,    "BayerGR12",    L::Bayer, M::GR,   12, 2, P::None,         false, 16, 0x01100010},
    {BayerGB12,    "BayerGB12",    L::Bayer, M::GB,   12, 2, P::None,         false, 16, 0x01100012},
    {BayerBG12,    "BayerBG12",    L::Bayer, M::BG,   12, 2, P::None,         false, 16, 0x01100013},
    {BayerRG16,    "BayerRG16",    L::Bayer, M::RG,   16, 2, P::None,         false, 16, 0x0110002F},
    {BayerGR16,    "BayerGR16",    L::Bayer, M::GR,   16, 2, P::None,         false, 16, 0x0110002E},
    {BayerGB16,    "BayerGB16",    L::Bayer, M::GB,   16, 2, P::None,         false, 16, 0x01100030},
    {BayerBG16,    "BayerBG16",    L::Bayer, M::BG,   16, 2, P::None,         false, 16, 0x01100031},
    {RGB8,         "RGB8",         L::Rgb,   M::None, 8,  1, P::None,         false, 8,  0x02180014},
    {BGR8,         "BGR8",         L::Rgb,   M::None, 8,  1, P::None,         true,  8,  0x02180015},
}};

// Checked at compile time because facts() indexes without searching: a row out of place would
// silently give one format another's depth and layout. A row left out at the end fails too, as its
// zero-filled format reads as Mono8.
constexpr bool rowsInEnumOrder()
{
    for (int i = 0; i < pixelFormatCount; ++i)
        if (static_cast<int>(table[static_cast<std::size_t>(i)].format) != i)
            return false;
    return true;
}
static_assert(rowsInEnumOrder(), "one row per format, in the order of the enumeration");

struct Alias {
    std::string_view name;
    PixelFormat format;
};
// Accepted on input only: "rgb8packed" finds RGB8, whose nameOf is then "RGB8".
constexpr Alias aliases[] = {{"RGB8Packed", RGB8}, {"BGR8Packed", BGR8}};

} // namespace

// The index is not range-checked, so format must be a real enumerator. The reference is to static
// storage and stays valid.
const PixelFormatFacts& facts(PixelFormat format)
{
    return table[static_cast<std::size_t>(format)];
}

std::optional<PixelFormat> pixelFormatNamed(std::string_view name)
{
    for (const PixelFormatFacts& row : table)
        if (equalsIgnoringAsciiCase(name, row.name))
            return row.format;
    for (const Alias& alias : aliases)
        if (equalsIgnoringAsciiCase(name, alias.name))
            return alias.format;
    return std::nullopt;
}

std::optional<PixelFormat> pixelFormatOfCode(std::uint32_t pfnc)
{
    for (const PixelFormatFacts& row : table)
        if (row.pfnc == pfnc)
            return row.format;
    return std::nullopt;
}

std::string_view nameOf(PixelFormat format)
{
    return facts(format).name;
}

int shownChannels(PixelFormat format)
{
    switch (facts(format).layout) {
    case ColourLayout::Mono:
        return 1;
    case ColourLayout::Bayer:
    case ColourLayout::Rgb:
        return 3;
    }
    outsideEnumeration();
}

MosaicSite redSite(Mosaic mosaic)
{
    switch (mosaic) {
    // None shares RG's answer, so a caller must check for a mosaic before relying on the site.
    case Mosaic::None:
    case Mosaic::RG:
        return {0, 0};
    case Mosaic::GR:
        return {1, 0};
    case Mosaic::GB:
        return {0, 1};
    case Mosaic::BG:
        return {1, 1};
    }
    outsideEnumeration();
}

int mosaicChannelAt(Mosaic mosaic, int x, int y)
{
    const MosaicSite red = redSite(mosaic);
    const bool redColumn = (x & 1) == red.x;
    const bool redRow = (y & 1) == red.y;
    // The row and column parities are compared with the red site's: both match for red, neither
    // for blue, just one for green. For GB, red is at (0, 1), so (0, 0) is green, (1, 0) blue and
    // (1, 1) green.
    return redRow ? (redColumn ? 0 : 1) : (redColumn ? 1 : 2);
}

int samplesPerPixel(PixelFormat format)
{
    switch (facts(format).layout) {
    case ColourLayout::Mono:
    // A mosaic stores one sample per pixel, although shownChannels gives 3 for it.
    case ColourLayout::Bayer:
        return 1;
    case ColourLayout::Rgb:
        return 3;
    }
    outsideEnumeration();
}

// Size in the image, not on the wire: Mono10p takes 2 bytes here, while wireFrameBytes counts 10
// bits.
int bytesPerPixel(PixelFormat format)
{
    return samplesPerPixel(format) * facts(format).sampleBytes;
}

std::size_t wireFrameBytes(PixelFormat format, std::int32_t width, std::int32_t height)
{
    // Widened before multiplying, so a large frame does not overflow 32-bit arithmetic. Neither
    // dimension may be negative, as the cast would turn it into a huge count.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (facts(format).packing) {
    case Packing::None:
        return pixels * static_cast<std::size_t>(bytesPerPixel(format));
    case Packing::Lsb10p:
        // Rounded up to whole bytes once for the frame, not for each row: 5 x 3 pixels are 150
        // bits, so 19 bytes, where rows padded separately would take 21.
        return (pixels * 10 + 7) / 8;
    case Packing::Lsb12p:
    case Packing::GvspPacked12:
        return (pixels * 12 + 7) / 8;
    }
    outsideEnumeration();
}

} // namespace qon
