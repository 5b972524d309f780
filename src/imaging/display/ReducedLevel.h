#pragma once

#include "imaging/PixelPlane.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// A frame reduced by 2^k in both axes, for smooth drawing below zoom 1. Each reduced pixel is
// the mean of the 2 x 2 pixels at the middle of its footprint in the plane the format averages
// (the frame's pixels, or a mosaic's 2 x 2 cells: see averagingLevel), which removes
// pixel-level detail, the worst source of aliasing, and reads only four of them (sixteen
// samples of a mosaic) however far the frame is reduced. Only a window of the reduced frame is
// built, so the cost follows the view, not the frame. The window is kept and reused until the
// frame, k or the window changes.
class ReducedLevel {
public:
    // The reduced pixels [x0, x1) x [y0, y1) of `image` at 2^-k, built or reused; k is above
    // the format's averaging level.
    const PixelPlane& window(const QonImage& image, int k, int x0, int y0, int x1, int y1);
    void clear();

private:
    struct Key {
        const QonImage* image = nullptr;
        std::uint64_t serial = 0;
        int k = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    std::vector<std::uint8_t> pixels_;
    PixelPlane plane_;
};

// Reduced size of `length` source pixels at 2^-k, never 0 for a non-empty source.
int reducedLength(int length, int k);

} // namespace qon
