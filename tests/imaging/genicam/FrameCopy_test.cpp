/*
 * Checks both outcomes of copyFrame: rows of a described buffer must arrive in an allocated image
 * byte for byte, and a view that disagrees with the image or with its own buffer must return false
 * and leave the image untouched. Both tests draw their source from one counting pattern.
 */
#include "imaging/capture/genicam/FrameCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using qon::FrameView;
using qon::PixelFormat;

// Values run 1, 2, 3 and wrap from 255 to 0. The copy test needs at most 66 bytes, so there no
// value repeats and a byte from a wrong offset cannot match.
std::vector<std::uint8_t> counting(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

TEST(FrameCopy, CopiesTightAndPaddedRowsOfBothFormats)
{
    struct Case {
        PixelFormat format;
        int paddingX;
    };
    for (const Case c : {Case{PixelFormat::Mono8, 0}, Case{PixelFormat::RGB8, 0}, Case{PixelFormat::Mono8, 3},
                         Case{PixelFormat::RGB8, 2}}) {
        const int width = 5, height = 4, bpp = qon::bytesPerPixel(c.format);
        // RGB8 with padding 2 gives 5 * 3 + 2 = 17, so row 1 starts at source byte 17.
        const std::size_t stride = static_cast<std::size_t>(width * bpp + c.paddingX);
        // The last row has no padding after it.
        const auto source = counting(stride * (height - 1) + static_cast<std::size_t>(width * bpp));
        qon::QonImage image;
        image.allocate(c.format, width, height);
        const FrameView view{source.data(), source.size(), width, height, c.paddingX, c.format};
        ASSERT_TRUE(qon::copyFrame(view, image)) << c.paddingX;
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < width * bpp; ++i)
                ASSERT_EQ(image.row(y)[i], source[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(i)])
                    << "padding " << c.paddingX << " row " << y;
    }
}

TEST(FrameCopy, RefusesFramesThatDoNotMatchTheImageAndLeavesItAlone)
{
    // Three times the size the good view states, so views claiming RGB8 or 49 rows still point
    // into real memory.
    const auto source = counting(64 * 48 * 3);
    const FrameView good{source.data(), 64 * 48, 64, 48, 0, PixelFormat::Mono8};
    struct Case {
        const char* what;
        FrameView view;
    };
    // Changes a copy, so each case differs from the good view in one field.
    auto with = [&good](void (*change)(FrameView&)) {
        FrameView v = good;
        change(v);
        return v;
    };
    const Case cases[] = {
        {"one byte short", with([](FrameView& v) { --v.size; })},
        {"padding not in the buffer", with([](FrameView& v) { v.paddingX = 1; })},
        {"narrower", with([](FrameView& v) { v.width = 32; })},
        {"taller", with([](FrameView& v) { v.height = 49; })},
        {"other format", with([](FrameView& v) { v.format = PixelFormat::RGB8; })},
        {"format not shown", with([](FrameView& v) { v.format.reset(); })},
        {"no data", with([](FrameView& v) { v.data = nullptr; })},
        {"negative padding", with([](FrameView& v) { v.paddingX = -1; })},
    };
    for (const Case& c : cases) {
        qon::QonImage image;
        image.allocate(PixelFormat::Mono8, 64, 48);
        EXPECT_FALSE(qon::copyFrame(c.view, image)) << c.what;
        // Needs allocate to leave zeros; the source starts at 1, so copied leading bytes would
        // show.
        EXPECT_TRUE(std::all_of(image.data(), image.data() + image.sizeBytes(), [](std::uint8_t b) { return b == 0; }))
            << c.what;
    }
    // The unchanged view is accepted, so the refusals come from the changed field.
    qon::QonImage image;
    image.allocate(PixelFormat::Mono8, 64, 48);
    EXPECT_TRUE(qon::copyFrame(good, image));
}

} // namespace
