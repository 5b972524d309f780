#pragma once

// Frames of any pixel format for the display and conversion tests, and what a camera's colour
// filter is at each site, read from the format's name rather than from the code under test.
#include "imaging/core/PixelFormat.h"
#include "imaging/core/QonImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qon::test {

// Makes `image` a frame of `format` whose channel c of pixel (x, y) holds sample(x, y, c) (c is
// 0 but for RGB, stored R, G, B). Refilling one image, as the capture control does, writes each
// frame into a buffer no snapshot of an earlier frame holds, as back ends do.
inline void fill(QonImage& image, PixelFormat format, int width, int height, const std::function<int(int, int, int)>& sample)
{
    image.allocate(format, width, height);
    image.beginFrame();
    const int channels = samplesPerPixel(format);
    const bool wide = facts(format).sampleBytes == 2;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int at = x * channels + c;
                const int value = sample(x, y, c);
                if (wide)
                    reinterpret_cast<std::uint16_t*>(row)[at] = static_cast<std::uint16_t>(value);
                else
                    row[at] = static_cast<std::uint8_t>(value);
            }
    }
    image.markUpdated();
}

inline QonImage frameOf(PixelFormat format, int width, int height, const std::function<int(int, int, int)>& sample)
{
    QonImage image;
    fill(image, format, width, height, sample);
    return image;
}

// The filter over site (x, y) of a Bayer format, 'R', 'G' or 'B': the name gives the first row
// of the top-left cell ("BayerGR12": G R); under a green lies the colour the first row lacks,
// under red or blue a green.
inline char filterAt(PixelFormat format, int x, int y)
{
    const std::string_view firstRow = nameOf(format).substr(5, 2);
    const char above = firstRow[static_cast<std::size_t>(x & 1)];
    if ((y & 1) == 0)
        return above;
    if (above != 'G')
        return 'G';
    return firstRow.find('R') == std::string_view::npos ? 'R' : 'B';
}

// The same for a mosaic whose red, green and blue sites hold sample(x, y, 0, 1 or 2).
inline void fillMosaic(QonImage& image, PixelFormat format, int width, int height,
                       const std::function<int(int, int, int)>& sample)
{
    fill(image, format, width, height, [&](int x, int y, int) {
        const char filter = filterAt(format, x, y);
        return sample(x, y, filter == 'R' ? 0 : filter == 'G' ? 1 : 2);
    });
}

inline QonImage mosaicOf(PixelFormat format, int width, int height, const std::function<int(int, int, int)>& sample)
{
    QonImage image;
    fillMosaic(image, format, width, height, sample);
    return image;
}

// Repeatable noise, 0 .. 2^bits - 1, different for each place and salt.
inline int noise(int x, int y, int salt, int bits)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u
                      ^ static_cast<std::uint32_t>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h & ((1u << bits) - 1));
}

} // namespace qon::test
