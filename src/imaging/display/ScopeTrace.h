#pragma once

#include "imaging/display/ViewMapping.h"

#include <QColor>

class QPainter;

namespace qon {

class QonImage;

// The AScope overlay: the pixel values of the frame's middle row, plotted across the view in
// step with the image columns as they are drawn (same zoom, same scroll), 0 at the bottom of
// the view and 255 at the top. The middle row itself is marked where it is drawn. A colour
// frame has one trace per channel.
namespace scope {

inline const QColor scanLineColour{255, 0, 255};
inline const QColor monoTraceColour{255, 255, 0};
// Trace colour of channel 0 (R), 1 (G) or 2 (B) of a colour frame.
QColor channelColour(int channel);

// The frame row the overlay follows.
int tracedRow(const QonImage& image);
// View row at which `value` is plotted in a view `viewHeight` pixels high.
int plotRow(int value, int viewHeight);

void draw(QPainter& painter, const QonImage& image, const ViewMapping& mapping);

} // namespace scope
} // namespace qon
