#pragma once

#include "imaging/core/PixelFormat.h"
#include "imaging/core/PixelPlane.h"
#include "imaging/core/ViewBalance.h"

#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// The one step between the camera's samples, kept at full depth and mosaic in the image, and
// what is drawn or written: 8-bit planes for the view and BMP files, full-depth samples for the
// profile and 16-bit ones for full-depth files. Grey stays grey; a Bayer mosaic becomes R, G, B,
// reconstructed bilinearly from the neighbours in the whole frame, so a region's edges are as
// exact as its middle. 16-bit samples become 8 bits by their significant bits, and a sample
// above the format's range (a camera's stray high bits) as the brightest value, never wrapped.

// The pixels [x0, x1) x [y0, y1) of `image` in 8 bits: mono by its significant bits
// (value >> (bits - 8)), colour as R, G, B, balanced by the image's view balance. Mono8 and RGB8 come without a copy; other formats
// are converted into `storage`, which the plane points into. Rows are `stride` apart: a
// mosaic's region lies in the wider window it was reconstructed from.
PixelPlane eightBit(const QonImage& image, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& storage);

// Each 2 x 2 cell of a Bayer frame as one R, G, B pixel of 8 bits, the green the mean of the
// cell's two, balanced by the image's view balance: the cells [cx0, cx1) x [cy0, cy1) of the (width + 1) / 2 x (height + 1) / 2 cell
// plane. A cell cut by the frame's edge takes its missing sites from the cell before it.
PixelPlane bayerCells(const QonImage& image, int cx0, int cy0, int cx1, int cy1, std::vector<std::uint8_t>& storage);

// What drawing below zoom 1 averages: the frame's pixels (level 0), or a mosaic's 2 x 2 cells
// (level 1, half the size each way), so no colour is reconstructed for detail that the
// shrinking removes anyway.
int averagingLevel(PixelFormat format);
// The pixels [x0, x1) x [y0, y1) of that level's plane: eightBit or bayerCells.
PixelPlane averagingPlane(const QonImage& image, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& storage);

// The samples [x0, x1) of row y on the format's own scale, 0 .. maxValue = 2^bits - 1: grey, or
// R, G, B, a mosaic's reconstructed bilinearly at full depth.
struct FullDepthRow {
    std::vector<std::uint16_t> samples;
    int channels = 1;
    int x0 = 0; // frame column of the first pixel
    int maxValue = 255;
};
FullDepthRow fullDepthRow(const QonImage& image, int y, int x0, int x1);
// A colour row's samples scaled by the view balance, clipped at maxValue: what the profile of
// what is shown draws (files keep the samples as they are).
void balance(FullDepthRow& row, const ViewBalance& gains);

// The whole frame at full depth for a 16-bit file, for the formats whose file depth is 16 bits
// (empty for others): grey, or R, G, B for a mosaic, each sample shifted to the full 16-bit
// range (value << (16 - bits)), so an ordinary viewer shows it right and every bit is kept.
struct WidePlane {
    std::vector<std::uint16_t> samples;
    int channels = 1;
    int width = 0, height = 0;
};
WidePlane sixteenBit(const QonImage& image);
// The rows [y0, y1) of the same (a mosaic still reconstructed from the rows around them), so
// that a file can be written a block of rows at a time.
WidePlane sixteenBit(const QonImage& image, int y0, int y1);

} // namespace qon
