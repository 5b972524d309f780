#pragma once

#include "imaging/core/PixelFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// What the simulated sensor sees, in any pixel format. Grey and RGB frames show diagonal
// stripes that move from frame to frame, grey ones over the format's whole range; a Bayer
// frame shows eight colour bars (white, yellow, cyan, green, magenta, red, blue, black) over a
// grey ramp, through its mosaic, so colour reconstruction can be checked. A one-pixel column
// and a one-pixel row (one cell wide for a mosaic) at 5/8 of the width and height are at full
// scale, so a scratch that fine can be seen to survive a view that shrinks the frame. Every
// frame carries its number in the top-left corner. Packed formats are made as the camera
// sends them and unpacked into the image, as a real camera's frames are.
class SensorPattern {
public:
    SensorPattern() = default;
    SensorPattern(PixelFormat format, std::int32_t width, std::int32_t height);

    // Paints frame `number` into `image`, which has the pattern's format and size, with every
    // sample of the scene scaled by `brightness` and clipped at the format's maximum (the
    // frame's number stays legible).
    void paint(QonImage& image, std::uint64_t number, double brightness = 1.0);

private:
    void paintStripes(QonImage& image, int shift);
    void paintPackedStripes(QonImage& image, int shift);
    void paintBayerScene(QonImage& image);
    // Row y of the image: `source`, a row of the pattern, with the lines in it.
    void writeRow(QonImage& image, int y, const std::uint8_t* source);
    // Puts the lines into row y, just written.
    void markLines(std::uint8_t* row, int y) const;
    void scale(QonImage& image, double brightness);

    PixelFormat format_ = PixelFormat::Mono8;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // The lines' first column and row, and their width.
    int lineX_ = 0, lineY_ = 0, lineWidth_ = 1;
    // Stripes: one period plus a row's width of pixels, in the image's layout; every row is a
    // slice of it.
    std::vector<std::uint8_t> stripes_;
    // The same, packed, starting at each sample of one packing group, so that a slice at any
    // offset starts on a whole byte; and the packed frame.
    std::vector<std::vector<std::uint8_t>> packedStripes_;
    std::vector<std::uint8_t> wire_;
    // Bayer: the even and odd rows of the bars, then of the ramp.
    std::array<std::vector<std::uint8_t>, 4> bayerRows_;
    // A frame beyond the cache is written past it (StreamingCopy.h), each row put together
    // here first: a mark stored into a row already streamed out would fetch the row back.
    bool bypassCache_ = false;
    // A black and a white row, for the frame number's box and digits.
    std::vector<std::uint8_t> black_, white_;
    std::vector<std::uint8_t> row_;
    // Each sample value scaled by the brightness it was made for.
    std::vector<std::uint16_t> scaled_;
    double scaledFor_ = 1.0;
};

} // namespace qon
