#include "app/QonApplication.h"
#include "app/RealParts.h"
#include "app/WindowCloseRequests.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#ifdef QON_CHECK_X_DISPLAY
#include <xcb/xcb.h>
#endif

namespace {

// Whether a window can be shown. Qt itself would abort with a long message about platform
// plugins when it cannot reach a display.
class DisplayCheck {
public:
    DisplayCheck()
    {
#ifdef QON_CHECK_X_DISPLAY
        if (std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"))
            return;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            problem_ = "no display found (DISPLAY is not set)";
            return;
        }
        connection_.reset(xcb_connect(nullptr, nullptr));
        if (xcb_connection_has_error(connection_.get()) != 0)
            problem_ = std::string("cannot open the display ") + display;
#endif
    }

    // Why no window can be shown; empty when a display answers.
    const std::string& problem() const { return problem_; }
    // Called once Qt has its own connection. Until then this one stays open: an X server that
    // resets when its last client leaves (Xvfb's default) would go away between the two.
    void release()
    {
#ifdef QON_CHECK_X_DISPLAY
        connection_.reset();
#endif
    }

private:
    std::string problem_;
#ifdef QON_CHECK_X_DISPLAY
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
#endif
};

} // namespace

int main(int argc, char* argv[])
{
    DisplayCheck display;
    if (!display.problem().empty()) {
        std::fprintf(stderr, "QONSample: %s; start it in a graphical session.\n", display.problem().c_str());
        return 2;
    }
    qon::QonApplication app(argc, argv);
    display.release();

    qon::frmMain window(qon::realParts());
    const qon::WindowCloseRequests closeRequests(window);
    // The Load handler runs inside exec(): it waits in the configuration dialog (and in a box
    // when the device does not open), and a close of the window handled there ends the program
    // only while exec() runs. Called before it, the window would go and the program stay.
    QTimer::singleShot(0, &window, &qon::frmMain::Form_Load);
    return QApplication::exec();
}
