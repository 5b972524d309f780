#include "app/WindowCloseRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

#ifdef QON_X11_CLOSE_REQUESTS
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace qon {
namespace {

#ifdef QON_X11_CLOSE_REQUESTS
std::uint32_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}
#endif

} // namespace

WindowCloseRequests::WindowCloseRequests(QWidget& window) : window_(&window)
{
#ifdef QON_X11_CLOSE_REQUESTS
    // The offscreen platform answers as an X11 one too, without a connection.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    protocolsAtom_ = internAtom(connection, "WM_PROTOCOLS");
    deleteWindowAtom_ = internAtom(connection, "WM_DELETE_WINDOW");
    if (protocolsAtom_ == 0 || deleteWindowAtom_ == 0)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
#endif
}

WindowCloseRequests::~WindowCloseRequests()
{
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
#ifdef QON_X11_CLOSE_REQUESTS
    if (eventType != "xcb_generic_event_t" || !window_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event another client sent, which a close request is.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->format != 32 || request->type != protocolsAtom_ || request->data.data32[0] != deleteWindowAtom_)
        return false;
    // winId() would make a native window again for one that has closed.
    const QWindow* handle = window_->windowHandle();
    if (!handle || !handle->handle() || request->window != static_cast<xcb_window_t>(handle->winId()))
        return false;
    // Posted, not called here: this runs while the window system's events are read, before those
    // that came ahead of it (the click on OK, say) have reached their widgets. The window closes
    // after them, in whichever loop runs then.
    QMetaObject::invokeMethod(
        window_.data(),
        [window = window_] {
            if (window)
                window->close();
        },
        Qt::QueuedConnection);
    return true;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}

} // namespace qon
