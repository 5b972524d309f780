#pragma once

#include "imaging/display/ViewMapping.h"

#include <QImage>

namespace qon {

class QonImage;

// The AScope overlay: the pixel values of the frame's middle row, plotted across the view in
// step with the image columns as they are drawn (same zoom, same scroll), on the format's own
// scale: 0 at the bottom of the view, 2^bits - 1 at the top. The middle row itself is marked
// where it is drawn. A colour frame has one trace per channel, a mosaic's reconstructed at full
// depth.
namespace scope {

// The scan line is dashed white and black, 4 pixels each, so it shows on any frame.
QRgb scanLineColourAt(int viewColumn);
inline constexpr QRgb monoTraceColour = 0xFFFFFF00u;
// Trace colour of channel 0 (R), 1 (G) or 2 (B) of a colour frame.
QRgb channelColour(int channel);

// The frame row the overlay follows.
int tracedRow(const QonImage& image);
// View row at which `value` of the scale 0 .. maxValue is plotted in a view `viewHeight`
// pixels high; a value beyond the scale (a camera's stray high bits) at the top.
int plotRow(int value, int maxValue, int viewHeight);

// Draws the overlay onto the rendered view (mapping.viewSize, RGB32). Each column gets the
// vertical run from the previous column's level to its own, so the trace is unbroken and
// every column's own level is drawn exactly. On a view drawn at a device pixel ratio the lines
// (and the scan line's dashes) are that many device pixels thick, rounded, and a run reaches
// down from its levels by that much. Below zoom 1 a column's level is the mean of the
// frame columns it stands for, and its run reaches from their lowest value to their highest,
// so a peak narrower than a view column still shows.
void draw(QImage& view, const QonImage& image, const ViewMapping& mapping);

} // namespace scope
} // namespace qon
