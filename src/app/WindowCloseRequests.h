#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace qon {

// Turns the window system's request to close `window` (on X11 the window manager's
// WM_DELETE_WINDOW) into QWidget::close(), handled with the events posted after it.
//
// Qt drops such a request without a trace while a modal dialog or message box blocks the
// window, and it is delivered whenever an event loop gets to it: inside the configuration
// dialog, or inside the box that reports a failed open. The window would then stay, or go
// while nothing ends the program. close() always reaches the window, and a window that has
// closed ends the program (see frmMain::closeEvent and main()).
//
// Without an X11 connection (other platforms, the offscreen one of the tests) it does nothing.
class WindowCloseRequests final : public QAbstractNativeEventFilter {
public:
    explicit WindowCloseRequests(QWidget& window);
    ~WindowCloseRequests() override;
    WindowCloseRequests(const WindowCloseRequests&) = delete;
    WindowCloseRequests& operator=(const WindowCloseRequests&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    std::uint32_t protocolsAtom_ = 0;
    std::uint32_t deleteWindowAtom_ = 0;
    bool installed_ = false;
};

} // namespace qon
