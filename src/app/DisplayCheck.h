#pragma once

#include <memory>
#include <string>

struct xcb_connection_t;

namespace qon {

// Whether a window can be shown, checked before Qt starts: Qt itself would abort with a long
// message about platform plugins when it cannot reach a display. The displays are those of the
// platforms that Qt will try, in its order (QT_QPA_PLATFORM, else the session's type): X's
// DISPLAY for xcb, the Wayland socket for wayland. A platform without a display (offscreen,
// vnc) is Qt's to judge.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why no window can be shown; empty when a display answers.
    const std::string& problem() const { return problem_; }
    // Called once Qt has its own connection. Until then an X connection that answered stays
    // open: an X server that resets when its last client leaves (Xvfb's default) would go away
    // between the two.
    void release();

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    // Why X's display does not answer, or empty, keeping the connection.
    std::string xProblem();

    std::string problem_;
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
};

} // namespace qon
