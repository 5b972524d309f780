/*
 * Copies buffers with known bytes into a QonImage and compares the result with what the two
 * layouts demand. The image is allocated first and fixes the size and format; the FrameView
 * describes the source, and copyFrame returns false when the two do not fit. Tight, padded, very
 * large, BGR and packed sources are covered, and the cache-bypassing copy is also called by
 * itself, where the caller has to add the fence.
 */
#include "imaging/capture/FrameCopy.h"
#include "imaging/capture/StreamingCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using qon::FrameView;
using qon::PixelFormat;

// The bytes run 1, 2, ... 255, 0, 1 and so on, as the 8-bit counter wraps. A copy from a wrong
// offset therefore shows, unless it is off by a multiple of 256, and the first byte is never 0,
// the value of an untouched image.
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
        // For RGB8 with a padding of 2 the stride is 5 * 3 + 2 = 17 bytes, and the source is 17 *
        // 3 + 15 = 66 bytes long, not 68.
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

// The cache-bypassing copy writes whole aligned 16-byte blocks between a head and a tail: every
// split of a size around those blocks, from and to any alignment, must give memcpy's bytes and
// leave the bytes around the destination alone.
TEST(FrameCopy, StreamingCopyEqualsMemcpyAtAnySizeAndAlignment)
{
    struct Case {
        std::size_t bytes, outOffset, inOffset;
    };
    const Case cases[] = {{0, 0, 0},   {1, 0, 0},    {1, 15, 3},   {15, 1, 0},    {16, 0, 0},    {16, 8, 8},
                          {17, 15, 1}, {63, 3, 5},   {64, 0, 0},   {65, 1, 2},    {79, 9, 0},    {127, 0, 13},
                          {128, 4, 4}, {1000, 7, 1}, {4097, 0, 15}, {65536, 12, 0}, {65549, 5, 11}};
    // The furthest read is 65549 bytes from offset 11, which ends at 65560.
    const auto source = counting(70000);
    for (const Case c : cases) {
        // The 0xEE bytes are guards on both sides. Offsets reach 15 at most, so at least 49 of the
        // 64 extra bytes lie behind the copy, and comparing the whole vectors catches a write
        // outside the range.
        std::vector<std::uint8_t> expected(c.bytes + 64, 0xEE), actual(c.bytes + 64, 0xEE);
        std::memcpy(expected.data() + c.outOffset, source.data() + c.inOffset, c.bytes);
        qon::streamingCopyUnfenced(actual.data() + c.outOffset, source.data() + c.inOffset, c.bytes);
        qon::storeFence();
        EXPECT_EQ(actual, expected) << c.bytes << " bytes to +" << c.outOffset << " from +" << c.inOffset;
    }
}

// Frames above the size from which the copy bypasses the cache, tight and padded, starting
// off any alignment, arrive as the small ones do.
TEST(FrameCopy, CopiesFramesLargerThanTheCacheByteForByte)
{
    struct Case {
        int width, height, paddingX;
        std::size_t dataOffset;
    };
    // Each frame is slightly larger than 8 MiB; the smallest is 4099 * 2050 = 8,402,950 bytes.
    // 4099 is no multiple of 16, so the alignment changes from row to row.
    for (const Case c : {Case{4096, 2100, 0, 0}, Case{4099, 2050, 0, 7}, Case{4099, 2050, 5, 3}}) {
        const std::size_t stride = static_cast<std::size_t>(c.width + c.paddingX);
        const auto rows = static_cast<std::size_t>(c.height);
        std::vector<std::uint8_t> source(c.dataOffset + stride * rows);
        // i * 7 alone repeats every 256 bytes, which would make all rows of the 4096 wide frame
        // equal. The i / 251 term shifts each row by 16 or 17 against the one before, so mixed-up
        // rows are noticed.
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        qon::QonImage image;
        image.allocate(PixelFormat::Mono8, c.width, c.height);
        const FrameView view{source.data() + c.dataOffset, source.size() - c.dataOffset, c.width, c.height,
                             c.paddingX, PixelFormat::Mono8};
        ASSERT_TRUE(qon::copyFrame(view, image));
        for (std::size_t y = 0; y < rows; ++y)
            ASSERT_EQ(std::memcmp(image.row(static_cast<int>(y)), view.data + y * stride, static_cast<std::size_t>(c.width)), 0)
                << c.width << " x " << c.height << " padding " << c.paddingX << " row " << y;
    }
}

TEST(FrameCopy, RefusesFramesThatDoNotMatchTheImageAndLeavesItAlone)
{
    const auto source = counting(64 * 48 * 3);
    // The view claims 3072 bytes of a buffer three times that size, so a copy that wrongly
    // accepted the RGB8 case, which needs 9216, would fail the test without reading out of bounds.
    const FrameView good{source.data(), 64 * 48, 64, 48, 0, PixelFormat::Mono8};
    struct Case {
        const char* what;
        FrameView view;
    };
    // Changes a copy of the good view, so each case differs from it in one field only. With a
    // padding of 1, for example, the rows need 47 * 65 + 64 = 3119 bytes, more than the 3072 there
    // are.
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
        // A newly allocated image is all zeros and the source begins with 1, so even a partly done
        // copy would leave a trace.
        EXPECT_TRUE(std::all_of(image.data(), image.data() + image.sizeBytes(), [](std::uint8_t b) { return b == 0; }))
            << c.what;
    }
    qon::QonImage image;
    image.allocate(PixelFormat::Mono8, 64, 48);
    // The unchanged view is accepted, which ties the refusals above to the one field that each
    // case changed.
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
    // Three samples take 36 bits, so the last half byte is unused. 0x23 and the low half of 0x41
    // give 0x123, its high half and 0xAB give 0xAB4, and the second row thus begins in the middle
    // of a byte.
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
