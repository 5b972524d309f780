#include "imaging/capture/FrameCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using qon::FrameView;
using qon::PixelFormat;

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
    const auto source = counting(64 * 48 * 3);
    const FrameView good{source.data(), 64 * 48, 64, 48, 0, PixelFormat::Mono8};
    struct Case {
        const char* what;
        FrameView view;
    };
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
        EXPECT_TRUE(std::all_of(image.data(), image.data() + image.sizeBytes(), [](std::uint8_t b) { return b == 0; }))
            << c.what;
    }
    qon::QonImage image;
    image.allocate(PixelFormat::Mono8, 64, 48);
    EXPECT_TRUE(qon::copyFrame(good, image));
}

TEST(FrameCopy, ReordersBgrAndUnpacksPackedFramesIntoTheImagesLayout)
{
    // B, G, R on the wire; R, G, B in the image.
    const std::vector<std::uint8_t> bgr{1, 2, 3, 4, 5, 6};
    qon::QonImage colour;
    colour.allocate(PixelFormat::BGR8, 2, 1);
    ASSERT_TRUE(qon::copyFrame({bgr.data(), bgr.size(), 2, 1, 0, PixelFormat::BGR8}, colour));
    EXPECT_EQ(std::vector<std::uint8_t>(colour.data(), colour.data() + 6), (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));

    // Mono12p runs on across rows: a 1 x 3 frame is 3 samples in 5 bytes.
    const std::vector<std::uint8_t> packed{0x23, 0x41, 0xAB, 0xFF, 0x0F};
    qon::QonImage mono;
    mono.allocate(PixelFormat::Mono12p, 1, 3);
    const FrameView view{packed.data(), packed.size(), 1, 3, 0, PixelFormat::Mono12p};
    ASSERT_TRUE(qon::copyFrame(view, mono));
    const auto* samples = reinterpret_cast<const std::uint16_t*>(mono.data());
    EXPECT_EQ(std::vector<std::uint16_t>(samples, samples + 3), (std::vector<std::uint16_t>{0x123, 0xAB4, 0xFFF}));

    // A packed payload one byte short, or with row padding, is not this frame.
    FrameView shortView = view;
    --shortView.size;
    EXPECT_FALSE(qon::copyFrame(shortView, mono));
    FrameView padded = view;
    padded.paddingX = 1;
    EXPECT_FALSE(qon::copyFrame(padded, mono));
}

} // namespace
