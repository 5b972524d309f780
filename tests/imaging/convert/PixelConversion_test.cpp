// The conversion step: regions against the whole frame, tiny frames, samples out of range.
#include "imaging/convert/PixelConversion.h"
#include "support/TestFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::QonImage;
using qon::test::noise;

using Rgb = std::array<int, 3>;

Rgb pixelOf(const qon::PixelPlane& plane, int x, int y)
{
    const std::uint8_t* p = plane.row(y) + static_cast<std::size_t>(x - plane.x0) * plane.channels;
    return plane.channels == 3 ? Rgb{p[0], p[1], p[2]} : Rgb{p[0], p[0], p[0]};
}

QonImage noisyFrame(PixelFormat format, int width, int height)
{
    const int bits = qon::facts(format).bits;
    return qon::test::frameOf(format, width, height, [&](int x, int y, int c) { return noise(x, y, c, bits); });
}

constexpr PixelFormat everyFamily[] = {
    PixelFormat::Mono8,     PixelFormat::Mono12,    PixelFormat::RGB8,      PixelFormat::BayerRG8,
    PixelFormat::BayerGR8,  PixelFormat::BayerGB8,  PixelFormat::BayerBG8,  PixelFormat::BayerRG12,
    PixelFormat::BayerGR10, PixelFormat::BayerGB16, PixelFormat::BayerBG12,
};

struct Area {
    int x0, y0, x1, y1;
};

TEST(PixelConversion, ARegionGivesTheWholeFramesPixelsThere)
{
    // Odd origins change the mosaic's phase; regions at the frame's edges and one pixel wide
    // have little or no margin around them.
    constexpr int width = 37, height = 29;
    const Area areas[] = {{3, 5, 20, 17}, {0, 0, 1, 1}, {0, 7, 1, 8}, {36, 28, 37, 29}, {35, 1, 37, 2},
                          {1, 0, 37, 1},  {4, 27, 9, 29}, {0, 0, width, height}};
    for (const PixelFormat format : everyFamily) {
        SCOPED_TRACE(qon::nameOf(format));
        const QonImage frame = noisyFrame(format, width, height);
        std::vector<std::uint8_t> wholeStorage, regionStorage;
        const qon::PixelPlane whole = qon::eightBit(frame, 0, 0, width, height, wholeStorage);
        for (const Area& a : areas) {
            SCOPED_TRACE(testing::Message() << "region " << a.x0 << "," << a.y0 << " - " << a.x1 << "," << a.y1);
            const qon::PixelPlane region = qon::eightBit(frame, a.x0, a.y0, a.x1, a.y1, regionStorage);
            for (int y = a.y0; y < a.y1; ++y)
                for (int x = a.x0; x < a.x1; ++x)
                    ASSERT_EQ(pixelOf(region, x, y), pixelOf(whole, x, y)) << x << "," << y;
            // The profile's row, at full depth, the same way.
            const qon::FullDepthRow part = qon::fullDepthRow(frame, a.y0, a.x0, a.x1);
            const qon::FullDepthRow full = qon::fullDepthRow(frame, a.y0, 0, width);
            ASSERT_EQ(part.channels, full.channels);
            for (int x = a.x0; x < a.x1; ++x)
                for (int c = 0; c < full.channels; ++c)
                    ASSERT_EQ(part.samples[static_cast<std::size_t>((x - a.x0) * full.channels + c)],
                              full.samples[static_cast<std::size_t>(x * full.channels + c)])
                        << x << " channel " << c;
        }
    }
}

TEST(PixelConversion, FramesOfTwoSitesStillGetTheirColours)
{
    // Too few sites for the library's reconstruction on their own; one colour per filter, the
    // 12-bit ones with noise below the significant bits.
    const Rgb colour{200, 120, 40};
    for (const PixelFormat format : {PixelFormat::BayerGR8, PixelFormat::BayerBG12})
        for (const auto& [width, height] : {std::pair{2, 2}, std::pair{2, 5}, std::pair{6, 2}}) {
            SCOPED_TRACE(testing::Message() << qon::nameOf(format) << " " << width << "x" << height);
            const int shift = qon::facts(format).bits - 8;
            const QonImage frame = qon::test::mosaicOf(format, width, height, [&](int x, int y, int c) {
                return colour[static_cast<std::size_t>(c)] << shift | noise(x, y, c, shift);
            });
            std::vector<std::uint8_t> storage;
            const qon::PixelPlane plane = qon::eightBit(frame, 0, 0, width, height, storage);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(pixelOf(plane, x, y), colour) << x << "," << y;
            // The 16-bit file's samples are the sites' own, the mean of a colour's sites between
            // their values.
            const qon::WidePlane file = qon::sixteenBit(frame);
            if (shift > 0) {
                ASSERT_EQ(file.samples.size(), static_cast<std::size_t>(width * height * 3));
                for (std::size_t i = 0; i < file.samples.size(); ++i)
                    EXPECT_EQ(file.samples[i] >> 8, colour[i % 3]) << i;
            }
            const qon::FullDepthRow row = qon::fullDepthRow(frame, height - 1, 0, width);
            for (std::size_t i = 0; i < row.samples.size(); ++i)
                EXPECT_EQ(row.samples[i] >> shift, colour[i % 3]) << i;
        }
}

TEST(PixelConversion, SamplesAboveTheFormatsRangeAreTheBrightestNotWrapped)
{
    // A camera that sets bits above the format's depth: 4096 in a 12-bit sample must not come
    // out as 0, on screen or in a file.
    const std::uint16_t samples[] = {0, 15, 16, 4095, 4096, 0x1234, 0xFFFF};
    constexpr int count = static_cast<int>(std::size(samples));
    const int shown[] = {0, 0, 1, 255, 255, 255, 255};
    const QonImage mono =
        qon::test::frameOf(PixelFormat::Mono12, count, 1, [&](int x, int, int) { return samples[x]; });
    std::vector<std::uint8_t> storage;
    const qon::PixelPlane plane = qon::eightBit(mono, 0, 0, count, 1, storage);
    for (int x = 0; x < count; ++x)
        EXPECT_EQ(pixelOf(plane, x, 0)[0], shown[x]) << samples[x];
    // In a 16-bit file, shifted to the top bits, the same way.
    const std::uint16_t kept[] = {0, 0xF0, 0x100, 0xFFF0, 0xFFF0, 0xFFF0, 0xFFF0};
    const qon::WidePlane file = qon::sixteenBit(mono);
    ASSERT_EQ(file.samples.size(), std::size(kept));
    for (int x = 0; x < count; ++x)
        EXPECT_EQ(file.samples[static_cast<std::size_t>(x)], kept[x]) << samples[x];
    // A cell of a mosaic the same way, all its sites at one value.
    for (int i = 0; i < count; ++i) {
        const QonImage mosaic =
            qon::test::frameOf(PixelFormat::BayerRG12, 2, 2, [&](int, int, int) { return samples[i]; });
        const qon::PixelPlane cell = qon::bayerCells(mosaic, 0, 0, 1, 1, storage);
        EXPECT_EQ(pixelOf(cell, 0, 0), (Rgb{shown[i], shown[i], shown[i]})) << samples[i];
    }
}

} // namespace
