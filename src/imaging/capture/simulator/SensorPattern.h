#pragma once

#include "imaging/PixelFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// What the simulated sensor sees, in any pixel format. Grey and RGB frames show diagonal
// stripes that move from frame to frame, grey ones over the format's whole range; a Bayer
// frame shows eight colour bars (white, yellow, cyan, green, magenta, red, blue, black) over a
// grey ramp, through its mosaic, so colour reconstruction can be checked. Every frame carries
// its number in the top-left corner. Packed formats are made as the camera sends them and
// unpacked into the image, as a real camera's frames are.
class SensorPattern {
public:
    SensorPattern() = default;
    SensorPattern(PixelFormat format, std::int32_t width, std::int32_t height);

    // Paints frame `number` into `image`, which has the pattern's format and size.
    void paint(QonImage& image, std::uint64_t number);

private:
    void paintStripes(QonImage& image, int shift) const;
    void paintPackedStripes(QonImage& image, int shift);
    void paintBayerScene(QonImage& image) const;

    PixelFormat format_ = PixelFormat::Mono8;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // Stripes: one period plus a row's width of pixels, in the image's layout; every row is a
    // slice of it.
    std::vector<std::uint8_t> stripes_;
    // The same, packed, starting at each sample of one packing group, so that a slice at any
    // offset starts on a whole byte; and the packed frame.
    std::vector<std::vector<std::uint8_t>> packedStripes_;
    std::vector<std::uint8_t> wire_;
    // Bayer: the even and odd rows of the bars, then of the ramp.
    std::array<std::vector<std::uint8_t>, 4> bayerRows_;
};

} // namespace qon
