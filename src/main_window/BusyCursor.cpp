#include "main_window/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

#ifdef QON_X11_CURSOR_FLUSH
#include <xcb/xcb.h>
#endif

namespace qon {

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
#ifdef QON_X11_CURSOR_FLUSH
    // Only the request queue is flushed: processing events here would run timer ticks inside
    // the handler that is about to wait.
    // The offscreen platform answers as an X11 one too, without a connection.
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection())
        xcb_flush(x11->connection());
#endif
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace qon
