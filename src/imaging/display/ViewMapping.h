#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>

#include <optional>
#include <vector>

namespace qon {

class QonImage;

// How the frame lies on the view, in the pixels of the view's image (device pixels on screen).
// The zoomed frame is a canvas of contentSize() pixels whose top-left corner is at the view's
// top-left when not scrolled; canvas pixel c shows source pixel floor((c + 0.5) / zoom), the
// source pixel under its centre.
struct ViewMapping {
    double zoom = 1.0;
    QSize imageSize;  // source pixels
    QPoint scroll;    // canvas pixel at the view's top-left
    QSize viewSize;   // the view area, without scroll bars

    bool operator==(const ViewMapping&) const = default;

    // The zoomed frame's size, rounded up, with slack for the rounding of a fitted factor
    // (640 * (537 / 640.0) must be 537, not 538), and capped so scroll ranges stay in int.
    QSize contentSize() const;
    // The part of the view the frame covers, from the view's top-left.
    QSize drawnSize() const;
    // Source column (row) of each drawn view column (row), nearest-neighbour.
    std::vector<int> sourceColumns() const;
    std::vector<int> sourceRows() const;
    // The source pixel drawn at `device`, a position on the view in device pixels (fractions
    // name the pixel they fall in); none off the drawn frame.
    std::optional<QPoint> sourcePixelAt(QPointF device) const;
};

// Canvas size in one axis for `pixels` source pixels.
int zoomedLength(int pixels, double zoom);

} // namespace qon
