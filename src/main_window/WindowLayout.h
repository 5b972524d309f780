#pragma once

#include <QSize>

namespace qon {

// The main window's layout rule. Its margins were drawn for a Windows frame of 8 x 25 pixels
// around the client area, plus gaps of 2 pixels at the right of the view and 5 below it. The
// view keeps those gaps on every platform, whatever frame the window system draws.
namespace window_layout {

constexpr QSize smallestOuterSize{500, 400};
constexpr QSize designFrame{8, 25};
constexpr int viewLeft = 192;
constexpr QSize viewGap{2, 5};

// The view's size for a client area of `client`.
QSize viewSize(QSize client);

// The outer size the minimum applies to: client plus the frame the window system reports, or
// plus the design frame while it reports none (no window manager, or not yet known).
QSize outerSize(QSize client, QSize reportedFrame);

} // namespace window_layout
} // namespace qon
