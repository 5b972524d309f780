/*
 * Derives the view's size and the window's outer size from the client area.
 */
#include "main_window/WindowLayout.h"

namespace qon::window_layout {

QSize viewSize(QSize client)
{
    // A client of 731 x 514 leaves 537 x 509.
    return {client.width() - viewLeft - viewGap.width(), client.height() - viewGap.height()};
}

QSize outerSize(QSize client, QSize reportedFrame)
{
    const bool reported = reportedFrame.width() > 0 || reportedFrame.height() > 0;
    return client + (reported ? reportedFrame : designFrame);
}

} // namespace qon::window_layout
