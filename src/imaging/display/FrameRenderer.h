#pragma once

#include "imaging/display/AreaAverage.h"
#include "imaging/display/ViewMapping.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// What the view shows where there is no frame.
inline constexpr QRgb viewBackground = 0xFF404040u;

// Draws the frame into a view-sized RGB32 image from the 8-bit planes of the conversion step
// (PixelConversion.h), reading only what the view shows, so the cost follows the view, not the
// frame. At zoom 1 and above each source pixel is a sharp block (nearest neighbour), a mosaic's
// colour reconstructed for the shown pixels. Below 1 each view pixel is the mean of the frame
// area it covers, every frame pixel in it counted by the share of its area inside (a box
// filter), so fine detail blends instead of aliasing and a one-pixel line never vanishes; a
// mosaic is averaged from its 2 x 2 cells as one colour pixel each.
class FrameRenderer {
public:
    // The view (mapping.viewSize): the frame where it lies, background elsewhere. The image
    // is the renderer's own and stays valid until the next call.
    QImage& render(const QonImage& image, const ViewMapping& mapping);
    // The image the last render drew.
    const QImage& view() const { return view_; }
    // Lets go of the memory kept for drawing, the last frame's conversion among it.
    void clear();

private:
    void renderNearest(const QonImage& image, const ViewMapping& mapping);
    void renderAveraged(const QonImage& image, const ViewMapping& mapping);

    QImage view_;
    AreaAverage average_;
    std::vector<std::uint8_t> converted_;
};

} // namespace qon
