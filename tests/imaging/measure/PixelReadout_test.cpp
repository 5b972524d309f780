// The readout under the mouse: the stored value(s) of one pixel at full depth, with the colour of
// a mosaic's site; nothing outside the frame or without one.
#include "imaging/measure/PixelReadout.h"
#include "support/TestFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using qon::PixelFormat;
using qon::QonImage;
using qon::readoutText;

constexpr int width = 1024, height = 512;

// A frame whose pixel (x, y) holds `values` and every other pixel 1.
QonImage frameWith(PixelFormat format, int x, int y, std::array<int, 3> values)
{
    return qon::test::frameOf(format, width, height, [&](int px, int py, int c) {
        return px == x && py == y ? values[static_cast<std::size_t>(c)] : 1;
    });
}

TEST(PixelReadout, ShowsTheStoredValuesOfThePixel)
{
    const struct {
        PixelFormat format;
        int x, y;
        std::array<int, 3> values;
        const char* text;
    } cases[] = {
        {PixelFormat::Mono8, 5, 7, {200}, "x 5  y 7  200"},
        {PixelFormat::Mono12, 1023, 511, {4095}, "x 1023  y 511  4095"},
        {PixelFormat::Mono16, 0, 0, {65535}, "x 0  y 0  65535"},
        // A camera sending more bits than its format has: the readout shows what came.
        {PixelFormat::Mono12, 2, 3, {0xF123}, "x 2  y 3  61731"},
        {PixelFormat::RGB8, 10, 20, {200, 180, 90}, "x 10  y 20  R 200 G 180 B 90"},
        {PixelFormat::BGR8, 10, 20, {200, 180, 90}, "x 10  y 20  R 200 G 180 B 90"},
        {PixelFormat::BayerRG12, 10, 20, {2048}, "x 10  y 20  R 2048"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readoutText(frameWith(c.format, c.x, c.y, c.values), c.x, c.y), c.text);
    }
}

TEST(PixelReadout, NamesTheColourOfEachMosaicSite)
{
    // Each order's top-left cell, row by row, and that cell again further into the frame.
    const struct {
        PixelFormat format;
        const char* cell;
    } orders[] = {
        {PixelFormat::BayerRG8, "RGGB"},
        {PixelFormat::BayerGR8, "GRBG"},
        {PixelFormat::BayerGB16, "GBRG"},
        {PixelFormat::BayerBG10, "BGGR"},
    };
    for (const auto& order : orders)
        for (const int origin : {0, 10})
            for (int site = 0; site < 4; ++site) {
                const int x = origin + site % 2, y = origin + site / 2;
                const std::string expected = "x " + std::to_string(x) + "  y " + std::to_string(y) + "  "
                                             + order.cell[site] + " 77";
                SCOPED_TRACE(expected);
                EXPECT_EQ(readoutText(frameWith(order.format, x, y, {77}), x, y), expected);
            }
}

TEST(PixelReadout, IsEmptyOutsideTheFrameAndWithoutOne)
{
    const QonImage frame = frameWith(PixelFormat::Mono8, 0, 0, {9});
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{width, 0}, std::pair{0, height}})
        EXPECT_EQ(readoutText(frame, x, y), "") << x << ", " << y;
    QonImage prepared;
    prepared.allocate(PixelFormat::Mono8, 16, 16);
    EXPECT_EQ(readoutText(prepared, 0, 0), "");
    EXPECT_EQ(readoutText(QonImage(), 0, 0), "");
}

} // namespace
