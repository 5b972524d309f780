/*
 * Paints the simulated sensor's test frames: moving diagonal stripes for mono and RGB, still
 * colour bars above a grey ramp for a mosaic, each with a white cross and the frame number. The
 * constructor prepares rows for one format and size, and paint() mostly copies from them, so the
 * image it gets must have that same format and size. Packed formats take a detour through wire_, a
 * packed frame that is then unpacked into the image. Painting reuses scratch buffers of the
 * object, so two calls must not overlap.
 */
#include "imaging/backends/simulator/SensorPattern.h"

#include "imaging/core/QonImage.h"
#include "imaging/capture/FrameCopy.h"
#include "imaging/capture/StreamingCopy.h"
#include "imaging/capture/Unpacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qon {
namespace {

// 5 x 7 digits, one byte per row, the leftmost pixel in bit 4.
constexpr std::array<std::array<std::uint8_t, 7>, 10> digitGlyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

// The stripes' levels repeat after this many pixels, so a start that wraps from 255 to 0 leaves no
// seam.
constexpr int stripePeriod = 256;
constexpr int stripeStepPerFrame = 4;

// White, yellow, cyan, green, magenta, red, blue, black: whether each of R, G, B is full.
constexpr std::array<std::array<bool, 3>, 8> barColours{{
    {true, true, true}, {true, true, false}, {false, true, true}, {false, true, false},
    {true, false, true}, {true, false, false}, {false, false, true}, {false, false, false},
}};

// A sample of `bits` bits for an 8-bit level over the whole range: 255 gives 2^bits - 1.
std::uint16_t fullRange(int level, int bits)
{
    // Adding 127 before the division rounds to the nearest value: level 128 in 10 bits is (128 *
    // 1023 + 127) / 255 = 514.
    const int top = (1 << bits) - 1;
    return static_cast<std::uint16_t>((level * top + 127) / 255);
}

// The index counts samples, not bytes. Two-byte samples are copied in the machine's byte order,
// which needs no alignment of the row.
void putSample(std::uint8_t* row, std::size_t index, int sampleBytes, std::uint16_t value)
{
    if (sampleBytes == 1)
        row[index] = static_cast<std::uint8_t>(value);
    else
        std::memcpy(row + 2 * index, &value, 2);
}

// Samples of one packing group, and the bytes they take.
int groupSamples(Packing packing)
{
    switch (packing) {
    case Packing::None:
        return 1;
    // Four 10-bit samples fill 5 bytes and two 12-bit samples fill 3, the shortest runs that end
    // on a whole byte.
    case Packing::Lsb10p:
        return 4;
    case Packing::Lsb12p:
    case Packing::GvspPacked12:
        return 2;
    }
    outsideEnumeration();
}

// A row of the frame all black or all white, which rectangles are copied from row by row
// (sample by sample they cost a tenth of a millisecond per frame).
std::vector<std::uint8_t> filledRow(PixelFormat format, std::int32_t width, bool white)
{
    const PixelFormatFacts& f = facts(format);
    const auto value = static_cast<std::uint16_t>(white ? (1 << f.bits) - 1 : 0);
    const auto samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(samplesPerPixel(format));
    std::vector<std::uint8_t> row(samples * static_cast<std::size_t>(f.sampleBytes));
    for (std::size_t i = 0; i < samples; ++i)
        putSample(row.data(), i, f.sampleBytes, value);
    return row;
}

void fillRect(QonImage& image, int x0, int y0, int w, int h, const std::vector<std::uint8_t>& filled)
{
    // Clipped to the image on all sides. The filled row is as wide as the frame, so it has enough
    // bytes for any clipped width.
    const int x1 = std::min(x0 + w, image.ImageWidth());
    x0 = std::max(x0, 0);
    if (x1 <= x0)
        return;
    const std::size_t pixelBytes = bytesPerPixel(image.pixelFormat());
    for (int y = std::max(y0, 0); y < std::min(y0 + h, image.ImageHeight()); ++y)
        std::memcpy(image.row(y) + static_cast<std::size_t>(x0) * pixelBytes, filled.data(),
                    static_cast<std::size_t>(x1 - x0) * pixelBytes);
}

void drawNumber(QonImage& image, std::uint64_t number, const std::vector<std::uint8_t>& black,
                const std::vector<std::uint8_t>& white)
{
    const std::string digits = std::to_string(number);
    // One step per 100 pixels of the shorter side: 1920 x 1080 gives 10, so a digit is 50 x 70
    // pixels in a cell 60 wide.
    const int scale = std::clamp(std::min(image.ImageWidth(), image.ImageHeight()) / 100, 1, 16);
    const int left = 4 * scale;
    const int top = 4 * scale;
    // The black box leaves a margin of one scaled pixel around the digits; for 42 at scale 10 it
    // is 130 x 90 pixels.
    fillRect(image, left, top, (static_cast<int>(digits.size()) * 6 + 1) * scale, 9 * scale, black);
    for (std::size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = digitGlyphs[static_cast<std::size_t>(digits[d] - '0')];
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (glyph[static_cast<std::size_t>(gy)] & (0x10 >> gx))
                    fillRect(image, left + (static_cast<int>(d) * 6 + 1 + gx) * scale, top + (1 + gy) * scale,
                             scale, scale, white);
    }
}

} // namespace

SensorPattern::SensorPattern(PixelFormat format, std::int32_t width, std::int32_t height)
    : format_(format), width_(width), height_(height), black_(filledRow(format, width, false)),
      white_(filledRow(format, width, true))
{
    const PixelFormatFacts& f = facts(format);
    // A mosaic's line covers whole cells, so it is white, not one colour.
    lineWidth_ = f.layout == ColourLayout::Bayer ? 2 : 1;
    // Rounded down to a multiple of the line's width, so that on a mosaic it starts on a cell:
    // width 1000 gives 625, then 624.
    lineX_ = width * 5 / 8 / lineWidth_ * lineWidth_;
    lineY_ = height * 5 / 8 / lineWidth_ * lineWidth_;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel(format);
    bypassCache_ = bypassesCache(rowBytes * static_cast<std::size_t>(height));
    // Frames that bypass the cache get their lines in this scratch row first, so that each image
    // row is written just once.
    if (bypassCache_)
        row_.resize(rowBytes);
    // A row starts 0 to 255 pixels into the stripes and runs for the frame's width, so this length
    // covers every start.
    const int length = width + stripePeriod;
    switch (f.layout) {
    case ColourLayout::Mono: {
        stripes_.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(f.sampleBytes));
        for (int i = 0; i < length; ++i)
            putSample(stripes_.data(), static_cast<std::size_t>(i), f.sampleBytes, fullRange(i & 0xFF, f.bits));
        if (f.packing == Packing::None)
            break;
        const int group = groupSamples(f.packing);
        const auto* samples = reinterpret_cast<const std::uint16_t*>(stripes_.data());
        // Packed samples can be sliced only where a group begins, so there is one packed copy for
        // each start within a group. An incomplete group at the end is dropped; the longest row
        // still fits in what remains.
        for (int phase = 0; phase < group; ++phase) {
            const std::size_t count = static_cast<std::size_t>((length - phase) / group * group);
            std::vector<std::uint8_t> packed((count * static_cast<std::size_t>(f.bits) + 7) / 8);
            packSamples(f.packing, samples + phase, count, packed.data());
            packedStripes_.push_back(std::move(packed));
        }
        wire_.resize(wireFrameBytes(format, width, height));
        break;
    }
    case ColourLayout::Rgb:
        stripes_.resize(static_cast<std::size_t>(length) * 3);
        for (int i = 0; i < length; ++i) {
            // Green falls as red rises, and blue climbs at half the pace from 64 to 191: pixel 100
            // is 100, 155, 114.
            std::uint8_t* p = stripes_.data() + static_cast<std::size_t>(i) * 3;
            const auto v = static_cast<std::uint8_t>(i & 0xFF);
            p[0] = v;
            p[1] = static_cast<std::uint8_t>(255 - v);
            p[2] = static_cast<std::uint8_t>(64 + ((i >> 1) & 0x7F));
        }
        break;
    case ColourLayout::Bayer:
        // Rows 0 and 1 are the even and odd rows of the bars, rows 2 and 3 those of the ramp,
        // since the colour of a mosaic's sample depends on the row's parity.
        for (int row = 0; row < 4; ++row) {
            std::vector<std::uint8_t>& out = bayerRows_[static_cast<std::size_t>(row)];
            out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(f.sampleBytes));
            const bool bars = row < 2;
            for (int x = 0; x < width; ++x) {
                const int channel = mosaicChannelAt(f.mosaic, x, row & 1);
                // A bar's sample is full only if the bar contains that sample's colour: at width
                // 640, x = 400 falls in bar 5, red. The ramp has the same level in every colour,
                // and a width of 1 is kept from dividing by zero.
                const int level = bars ? (barColours[static_cast<std::size_t>(x * 8 / width)][static_cast<std::size_t>(channel)] ? 255 : 0)
                                       : (width > 1 ? x * 255 / (width - 1) : 0);
                putSample(out.data(), static_cast<std::size_t>(x), f.sampleBytes, fullRange(level, f.bits));
            }
        }
        break;
    }
}

void SensorPattern::paint(QonImage& image, std::uint64_t number, double brightness)
{
    const PixelFormatFacts& f = facts(format_);
    // The stripes move 4 pixels per frame and are back where they began after 64 frames. The
    // mosaic's scene ignores the shift.
    const auto shift = static_cast<int>((number * stripeStepPerFrame) % stripePeriod);
    switch (f.layout) {
    case ColourLayout::Mono:
        if (f.packing == Packing::None)
            paintStripes(image, shift);
        else
            paintPackedStripes(image, shift);
        break;
    case ColourLayout::Rgb:
        paintStripes(image, shift);
        break;
    case ColourLayout::Bayer:
        paintBayerScene(image);
        break;
    }
    // Brightness acts on the scene and its lines. The number is drawn afterwards, so it stays full
    // black and white at any brightness.
    if (brightness != 1.0)
        scale(image, brightness);
    drawNumber(image, number, black_, white_);
}

void SensorPattern::scale(QonImage& image, double brightness)
{
    const PixelFormatFacts& f = facts(format_);
    const std::size_t values = std::size_t{1} << f.bits;
    // The table has one entry per sample value and is rebuilt only when the brightness changes. In
    // 10 bits at 1.5, 500 becomes 750 and 800 stops at 1023.
    if (scaled_.size() != values || scaledFor_ != brightness) {
        scaled_.resize(values);
        const double top = static_cast<double>(values - 1);
        for (std::size_t v = 0; v < values; ++v)
            scaled_[v] = static_cast<std::uint16_t>(std::min(top, std::round(static_cast<double>(v) * brightness)));
        scaledFor_ = brightness;
    }
    std::uint8_t* bytes = image.data();
    const std::size_t size = image.sizeBytes();
    if (f.sampleBytes == 1) {
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(scaled_[bytes[i]]);
        return;
    }
    // Samples with stray bits above the format's range are the scene's maximum.
    const std::uint16_t mask = static_cast<std::uint16_t>(values - 1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes + i, 2);
        // The table ends at the mask, so a larger value would index past it.
        v = v > mask ? scaled_[mask] : scaled_[v];
        std::memcpy(bytes + i, &v, 2);
    }
}

void SensorPattern::markLines(std::uint8_t* row, int y) const
{
    const PixelFormatFacts& f = facts(format_);
    const int samples = samplesPerPixel(format_);
    const auto top = static_cast<std::uint16_t>((1 << f.bits) - 1);
    // On the horizontal line's rows the whole row turns white, elsewhere only the vertical line's
    // pixels. The right end is clipped, because a two-pixel line can be wider than a very narrow
    // frame.
    const bool onRow = y >= lineY_ && y < lineY_ + lineWidth_;
    const int from = onRow ? 0 : lineX_ * samples;
    const int to = onRow ? width_ * samples : std::min(lineX_ + lineWidth_, width_) * samples;
    for (int i = from; i < to; ++i)
        putSample(row, static_cast<std::size_t>(i), f.sampleBytes, top);
}

// The source must hold a full row. Callers issue the store fence once after their last row, as the
// streaming copy here leaves it out.
void SensorPattern::writeRow(QonImage& image, int y, const std::uint8_t* source)
{
    if (!bypassCache_) {
        // The lines while the row is still in the cache.
        std::memcpy(image.row(y), source, image.stride());
        markLines(image.row(y), y);
        return;
    }
    std::memcpy(row_.data(), source, row_.size());
    markLines(row_.data(), y);
    streamingCopyUnfenced(image.row(y), row_.data(), row_.size());
}

void SensorPattern::paintStripes(QonImage& image, int shift)
{
    const auto bpp = static_cast<std::size_t>(bytesPerPixel(format_));
    // Each row starts one pixel further into the stripes than the row above, which makes them
    // diagonal.
    for (int y = 0; y < height_; ++y)
        writeRow(image, y, stripes_.data() + static_cast<std::size_t>((y + shift) % stripePeriod) * bpp);
    storeFence();
}

void SensorPattern::paintPackedStripes(QonImage& image, int shift)
{
    const PixelFormatFacts& f = facts(format_);
    const int group = groupSamples(f.packing);
    const auto groupBytes = static_cast<std::size_t>(group * f.bits / 8);
    if (width_ % group == 0) {
        // Every row starts on a whole byte: a slice of the packed stripes.
        const std::size_t rowBytes = static_cast<std::size_t>(width_ / group) * groupBytes;
        for (int y = 0; y < height_; ++y) {
            // With groups of four, offset 7 has phase 3, so the row is cut from the fourth packed
            // copy, one group (5 bytes) in.
            const int offset = (y + shift) % stripePeriod;
            const int phase = offset % group;
            std::memcpy(wire_.data() + static_cast<std::size_t>(y) * rowBytes,
                        packedStripes_[static_cast<std::size_t>(phase)].data()
                            + static_cast<std::size_t>((offset - phase) / group) * groupBytes,
                        rowBytes);
        }
    } else {
        // Rows that end inside a byte: the frame is packed as a whole.
        paintStripes(image, shift);
        // The image serves as the unpacked source here, read as one run of samples without gaps
        // between rows.
        packSamples(f.packing, reinterpret_cast<const std::uint16_t*>(image.data()),
                    static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), wire_.data());
    }
    // Unpacking overwrites the whole image, so the lines, which the packed stripes do not contain,
    // are drawn after it.
    copyFrame(FrameView{wire_.data(), wire_.size(), width_, height_, 0, format_}, image);
    for (int y = 0; y < height_; ++y)
        markLines(image.row(y), y);
}

void SensorPattern::paintBayerScene(QonImage& image)
{
    // The upper two thirds are bars: 320 of 480 rows. Taking the parity from y itself keeps the
    // mosaic in step even where an odd number of bar rows precedes the ramp.
    const int barRows = height_ * 2 / 3;
    for (int y = 0; y < height_; ++y)
        writeRow(image, y, bayerRows_[static_cast<std::size_t>((y < barRows ? 0 : 2) + (y & 1))].data());
    storeFence();
}

} // namespace qon
