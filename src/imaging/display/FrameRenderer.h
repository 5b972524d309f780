#pragma once

#include "imaging/display/ReducedLevel.h"
#include "imaging/display/ViewMapping.h"

#include <QImage>

namespace qon {

class QonImage;

// What the view shows where there is no frame.
inline constexpr QRgb viewBackground = 0xFF404040u;

// Draws the frame into a view-sized RGB32 image from the 8-bit planes of the conversion step
// (PixelConversion.h), converting only what the view shows, so the cost follows the view, not
// the frame. At zoom 1 and above each source pixel is a sharp block (nearest neighbour), a
// mosaic's colour reconstructed for the shown pixels. Below 1 each view pixel is the mean of
// the area it covers (area averaging), on the frame itself down to zoom 1/sqrt(2) and on the
// reduced level nearest in size below that, so fine detail blends instead of aliasing; a
// mosaic is averaged from its 2 x 2 cells as one colour pixel each, the frame reduced by 2.
class FrameRenderer {
public:
    // The view (mapping.viewSize): the frame where it lies, background elsewhere. The image
    // is the renderer's own and stays valid until the next call.
    QImage& render(const QonImage& image, const ViewMapping& mapping);
    // Drops the reduced level kept from the last frame.
    void clear();

private:
    void renderNearest(const QonImage& image, const ViewMapping& mapping);
    void renderAveraged(const QonImage& image, const ViewMapping& mapping);

    QImage view_;
    ReducedLevel level_;
    // Horizontally averaged rows, grey and colour.
    std::vector<std::uint16_t> rows_;
    std::vector<std::uint16_t> rgbRows_;
    std::vector<std::uint8_t> converted_;
};

// The reduction 2^-k for drawing at `zoom` < 1: the level nearest in size to the zoomed frame.
int reductionFor(double zoom);

} // namespace qon
