#pragma once

#include "imaging/display/ReducedLevel.h"
#include "imaging/display/ViewMapping.h"

#include <QImage>

namespace qon {

class QonImage;

// Draws the visible part of a frame into a view-sized RGB32 image, straight from the frame's
// buffer: only the pixels of the view are computed, so the cost follows the view, not the
// frame. At zoom 1 and above each source pixel is a sharp block (nearest neighbour); below 1
// the frame is smoothed: bilinear from the frame itself down to 1/2, from a reduced level
// below that, so fine detail blends instead of aliasing.
class FrameRenderer {
public:
    // The drawn part (mapping.drawnSize()) of `image`, valid until the next call.
    const QImage& render(const QonImage& image, const ViewMapping& mapping);
    // Drops the reduced level kept from the last frame.
    void clear();

private:
    void renderNearest(const QonImage& image, const ViewMapping& mapping);
    void renderSmooth(const QonImage& image, const ViewMapping& mapping);

    QImage out_;
    ReducedLevel level_;
};

// The reduction 2^-k used for smooth drawing at `zoom` < 1: the smallest level that is still
// at least as large as the zoomed frame, so the bilinear step only ever reduces by up to 2.
int reductionFor(double zoom);

} // namespace qon
