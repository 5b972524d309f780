// The format table: names as users type them, and the facts the rest of the program reads.
#include "imaging/core/PixelFormat.h"

#include <gtest/gtest.h>

namespace {

using qon::PixelFormat;

// The lookup ignores case and takes the "Packed" spellings of RGB8 and BGR8 as aliases, but the
// whole name has to match.
TEST(PixelFormatTable, NamesAsUsersTypeThem)
{
    EXPECT_EQ(qon::pixelFormatNamed("mono12p"), PixelFormat::Mono12p);
    EXPECT_EQ(qon::pixelFormatNamed("BAYERgb16"), PixelFormat::BayerGB16);
    EXPECT_EQ(qon::pixelFormatNamed("RGB8Packed"), PixelFormat::RGB8);
    EXPECT_EQ(qon::pixelFormatNamed("bgr8packed"), PixelFormat::BGR8);
    // A bare family name, a depth the table lacks and a trailing space all give nullopt: the
    // lookup neither completes nor trims what it is given.
    for (const char* unknown : {"", "Mono", "Mono9", "BayerRG14", "RGB16", "Mono8 ", "YUV422_8"})
        EXPECT_EQ(qon::pixelFormatNamed(unknown), std::nullopt) << unknown;
    // Every name reads back as its own format.
    for (int i = 0; i < qon::pixelFormatCount; ++i) {
        // The cast relies on the enumerators running from 0 to pixelFormatCount - 1 without gaps.
        const auto format = static_cast<PixelFormat>(i);
        EXPECT_EQ(qon::pixelFormatNamed(qon::nameOf(format)), format) << qon::nameOf(format);
    }
}

TEST(PixelFormatTable, FactsOfEachFamily)
{
    struct Case {
        PixelFormat format;
        qon::ColourLayout layout;
        qon::Mosaic mosaic;
        // bits counts one sample, bytesPerPixel the whole pixel: BGR8 has 8 bits but 3 bytes.
        // Samples deeper than 8 bits take 2 bytes and go to a 16-bit file.
        int bits, bytesPerPixel, fileBits;
        // Packed formats are smaller here than in bytesPerPixel: 8 pixels of Mono10p are 80 bits,
        // so 10 bytes, against 16 at 2 bytes each. Eight pixels fill whole bytes at 10 and 12
        // bits, so no row here depends on rounding.
        std::size_t wireBytes4x2; // a 4 x 2 frame as the camera sends it
    } const cases[] = {
        {PixelFormat::Mono8, qon::ColourLayout::Mono, qon::Mosaic::None, 8, 1, 8, 8},
        {PixelFormat::Mono12, qon::ColourLayout::Mono, qon::Mosaic::None, 12, 2, 16, 16},
        {PixelFormat::Mono10p, qon::ColourLayout::Mono, qon::Mosaic::None, 10, 2, 16, 10},
        {PixelFormat::Mono12p, qon::ColourLayout::Mono, qon::Mosaic::None, 12, 2, 16, 12},
        {PixelFormat::Mono12Packed, qon::ColourLayout::Mono, qon::Mosaic::None, 12, 2, 16, 12},
        {PixelFormat::BayerGR8, qon::ColourLayout::Bayer, qon::Mosaic::GR, 8, 1, 8, 8},
        {PixelFormat::BayerBG12, qon::ColourLayout::Bayer, qon::Mosaic::BG, 12, 2, 16, 16},
        {PixelFormat::BGR8, qon::ColourLayout::Rgb, qon::Mosaic::None, 8, 3, 8, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qon::nameOf(c.format));
        const qon::PixelFormatFacts& f = qon::facts(c.format);
        EXPECT_EQ(f.layout, c.layout);
        EXPECT_EQ(f.mosaic, c.mosaic);
        EXPECT_EQ(f.bits, c.bits);
        EXPECT_EQ(qon::bytesPerPixel(c.format), c.bytesPerPixel);
        EXPECT_EQ(f.fileBits, c.fileBits);
        EXPECT_EQ(qon::wireFrameBytes(c.format, 4, 2), c.wireBytes4x2);
    }
}

} // namespace
