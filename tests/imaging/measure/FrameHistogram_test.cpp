// The histogram of a frame: every sample of every colour counted once, in its bin, with the
// extremes, mean and shares at 0 and at the maximum, also for frames whose rows several threads
// count and for stray values above a format's range; no channels without a frame.
#include "imaging/measure/FrameHistogram.h"
#include "support/TestFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using qon::ChannelHistogram;
using qon::FrameHistogram;
using qon::PixelFormat;
using qon::QonImage;
using qon::test::noise;

// The histogram counted here, one sample at a time, by the colours the format's name gives.
struct Counted {
    char name = 'Y';
    std::array<std::uint64_t, 256> bins{};
    std::uint64_t samples = 0, clipped = 0, zero = 0, sum = 0;
    std::uint32_t minimum = UINT32_MAX, maximum = 0;
};

std::vector<Counted> countedHere(const QonImage& image)
{
    const qon::PixelFormatFacts& f = qon::facts(image.pixelFormat());
    const std::uint32_t top = (1u << f.bits) - 1;
    const bool rgb = f.layout == qon::ColourLayout::Rgb;
    std::vector<Counted> channels(f.layout == qon::ColourLayout::Mono ? 1 : 3);
    if (channels.size() == 3)
        for (std::size_t c = 0; c < 3; ++c)
            channels[c].name = "RGB"[c];
    const int perPixel = rgb ? 3 : 1;
    for (int y = 0; y < image.ImageHeight(); ++y)
        for (int x = 0; x < image.ImageWidth(); ++x)
            for (int c = 0; c < perPixel; ++c) {
                const int i = x * perPixel + c;
                const std::uint32_t v = f.sampleBytes == 1 ? image.row(y)[i]
                                                           : reinterpret_cast<const std::uint16_t*>(image.row(y))[i];
                const char name = rgb ? "RGB"[c] : f.layout == qon::ColourLayout::Bayer ? qon::test::filterAt(image.pixelFormat(), x, y) : 'Y';
                Counted& k = channels[name == 'Y' || name == 'R' ? 0 : name == 'G' ? 1 : 2];
                ++k.bins[v > top ? 255 : v * 256 >> f.bits];
                ++k.samples;
                k.clipped += v >= top;
                k.zero += v == 0;
                k.sum += v;
                k.minimum = std::min(k.minimum, v);
                k.maximum = std::max(k.maximum, v);
            }
    return channels;
}

void expectCounts(const FrameHistogram& h, const QonImage& image)
{
    const std::vector<Counted> expected = countedHere(image);
    ASSERT_EQ(h.bits, qon::facts(image.pixelFormat()).bits);
    ASSERT_EQ(h.channels.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        const ChannelHistogram& got = h.channels[c];
        const Counted& want = expected[c];
        SCOPED_TRACE(std::string("channel ") + want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.bins, want.bins);
        EXPECT_EQ(got.samples, want.samples);
        EXPECT_EQ(got.clipped, want.clipped);
        EXPECT_EQ(got.zero, want.zero);
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_DOUBLE_EQ(got.mean, static_cast<double>(want.sum) / static_cast<double>(want.samples));
    }
}

// Noise over the format's range with some samples at 0 and at the maximum and, where the
// container has room, a few stray values above the range. Odd sides, and tall enough for the
// rows to be counted in several parts, by several threads: every colour of a mosaic starts
// parts on even and on odd rows.
QonImage noisyFrame(PixelFormat format, int width = 517, int height = 1031)
{
    const qon::PixelFormatFacts& f = qon::facts(format);
    const int top = (1 << f.bits) - 1;
    const bool roomAbove = 8 * f.sampleBytes > f.bits;
    return qon::test::frameOf(format, width, height, [&](int x, int y, int c) {
        const int pick = noise(x, y, c + 7, 6);
        if (pick == 0)
            return 0;
        if (pick == 1)
            return top;
        if (pick == 2 && roomAbove)
            return top + 1 + noise(x, y, c + 9, 16) % (65535 - top);
        return noise(x, y, c, f.bits);
    });
}

TEST(FrameHistogram, CountsEverySampleOfEveryColourInItsBin)
{
    // One histogram for all: each frame's counts replace the last one's.
    FrameHistogram h;
    for (const PixelFormat format : {PixelFormat::Mono8, PixelFormat::Mono12, PixelFormat::Mono16,
                                     PixelFormat::BayerRG12, PixelFormat::BayerGB8, PixelFormat::RGB8}) {
        SCOPED_TRACE(std::string(qon::nameOf(format)));
        const QonImage image = noisyFrame(format);
        qon::histogramOf(image, h);
        expectCounts(h, image);
    }
}

TEST(FrameHistogram, TheSharesAtZeroAndAtTheMaximumAndTheExtremesAreTheStoredValues)
{
    // A 12-bit frame of 4000 samples: 400 at 0, 200 at 4095, 40 with stray high bits (0xF123),
    // the rest at 2048.
    const QonImage image = qon::test::frameOf(PixelFormat::Mono12, 100, 40, [](int x, int y, int) {
        const int i = y * 100 + x;
        return i < 400 ? 0 : i < 600 ? 4095 : i < 640 ? 0xF123 : 2048;
    });
    FrameHistogram h;
    qon::histogramOf(image, h);
    ASSERT_EQ(h.channels.size(), 1u);
    const ChannelHistogram& y = h.channels[0];
    EXPECT_EQ(y.name, 'Y');
    EXPECT_EQ(y.samples, 4000u);
    EXPECT_EQ(y.zero, 400u);
    EXPECT_EQ(y.clipped, 240u) << "the stray values count as clipped";
    EXPECT_DOUBLE_EQ(y.zeroPercent(), 10.0);
    EXPECT_DOUBLE_EQ(y.clippedPercent(), 6.0);
    EXPECT_EQ(y.minimum, 0u);
    EXPECT_EQ(y.maximum, 0xF123u);
    EXPECT_DOUBLE_EQ(y.mean, (200.0 * 4095 + 40.0 * 0xF123 + 3360.0 * 2048) / 4000);
    EXPECT_EQ(y.bins[0], 400u);
    EXPECT_EQ(y.bins[128], 3360u);
    EXPECT_EQ(y.bins[255], 240u);

    // Nothing but stray values: the least of them is the minimum.
    qon::histogramOf(qon::test::frameOf(PixelFormat::Mono12, 8, 8, [](int x, int, int) { return x < 4 ? 0x1000 : 0x2000; }), h);
    EXPECT_EQ(h.channels[0].minimum, 0x1000u);
    EXPECT_EQ(h.channels[0].maximum, 0x2000u);
    EXPECT_DOUBLE_EQ(h.channels[0].clippedPercent(), 100.0);
    EXPECT_DOUBLE_EQ(h.channels[0].zeroPercent(), 0.0);
}

TEST(FrameHistogram, AnImageWithoutAFrameHasNoChannels)
{
    FrameHistogram h;
    qon::histogramOf(noisyFrame(PixelFormat::RGB8, 8, 8), h);
    ASSERT_EQ(h.channels.size(), 3u);
    QonImage prepared;
    prepared.allocate(PixelFormat::Mono8, 16, 16);
    for (const QonImage& image : {QonImage(), prepared}) {
        qon::histogramOf(image, h);
        EXPECT_TRUE(h.channels.empty());
        EXPECT_EQ(h.bits, 0);
    }
}

bool sameCounts(const FrameHistogram& a, const FrameHistogram& b)
{
    if (a.bits != b.bits || a.channels.size() != b.channels.size())
        return false;
    for (std::size_t c = 0; c < a.channels.size(); ++c) {
        const ChannelHistogram& x = a.channels[c];
        const ChannelHistogram& y = b.channels[c];
        if (x.name != y.name || x.bins != y.bins || x.samples != y.samples || x.clipped != y.clipped || x.zero != y.zero
            || x.minimum != y.minimum || x.maximum != y.maximum || x.mean != y.mean)
            return false;
    }
    return true;
}

TEST(FrameHistogram, CallersOnSeveralThreadsAtOnceEachGetTheirFramesCounts)
{
    const QonImage frames[] = {noisyFrame(PixelFormat::Mono12), noisyFrame(PixelFormat::BayerRG8)};
    FrameHistogram expected[2];
    for (int i = 0; i < 2; ++i) {
        qon::histogramOf(frames[i], expected[i]);
        expectCounts(expected[i], frames[i]);
    }
    int wrong[2] = {};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i)
        callers.emplace_back([&, i] {
            FrameHistogram h;
            for (int repeat = 0; repeat < 50; ++repeat) {
                qon::histogramOf(frames[i], h);
                wrong[i] += !sameCounts(h, expected[i]);
            }
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

} // namespace
