/*
 * Estimates white balance gains in one pass over a colour frame, adding up unclipped samples per
 * colour and then dividing the brightest mean by each colour's mean. Mosaic samples are judged one
 * by one, RGB pixels as a whole. The frame is only read; the caller gets the gains back.
 */
#include "imaging/convert/GreyWorld.h"

#include "imaging/core/QonImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace qon {
namespace {

struct Sums {
    std::array<double, 3> sum{};
    std::array<double, 3> count{};
};

std::uint16_t sampleAt(const std::uint8_t* row, int index, int sampleBytes)
{
    if (sampleBytes == 1)
        return row[index];
    std::uint16_t v = 0;
    // Copying the bytes avoids reading through a pointer that may not be aligned for 16-bit
    // access.
    std::memcpy(&v, row + 2 * static_cast<std::size_t>(index), 2);
    return v;
}

} // namespace

ViewBalance greyWorld(const QonImage& frame)
{
    const PixelFormatFacts& f = facts(frame.pixelFormat());
    if (f.layout == ColourLayout::Mono || frame.isEmpty() || frame.data() == nullptr)
        return {};
    const int top = (1 << f.bits) - 1;
    Sums s;
    for (int y = 0; y < frame.ImageHeight(); ++y) {
        const std::uint8_t* row = frame.row(y);
        for (int x = 0; x < frame.ImageWidth(); ++x) {
            if (f.layout == ColourLayout::Bayer) {
                const std::uint16_t v = sampleAt(row, x, f.sampleBytes);
                // For 12-bit samples top is 4095; values above it, which the 16-bit container can
                // hold, are skipped too.
                if (v >= top)
                    continue;
                const int c = mosaicChannelAt(f.mosaic, x, y);
                s.sum[c] += v;
                s.count[c] += 1;
                continue;
            }
            // A pixel with any colour at the maximum is left out whole: its colour is clipped.
            std::array<std::uint16_t, 3> rgb{};
            for (int c = 0; c < 3; ++c)
                rgb[c] = sampleAt(row, 3 * x + c, f.sampleBytes);
            if (*std::max_element(rgb.begin(), rgb.end()) >= top)
                continue;
            for (int c = 0; c < 3; ++c) {
                s.sum[c] += rgb[c];
                s.count[c] += 1;
            }
        }
    }
    std::array<double, 3> mean{};
    for (int c = 0; c < 3; ++c) {
        // A colour with no usable samples, or only zeros, would lead to a division by zero here or
        // in the gains.
        if (s.count[c] == 0 || s.sum[c] == 0)
            return {};
        mean[c] = s.sum[c] / s.count[c];
    }
    // Means of 50, 100 and 80 give gains of 2, 1 and 1.25, so no gain falls below 1.
    const double brightest = *std::max_element(mean.begin(), mean.end());
    return {brightest / mean[0], brightest / mean[1], brightest / mean[2]};
}

} // namespace qon
