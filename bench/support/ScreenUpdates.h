#pragma once

// Counts the pictures a program puts on the screen of an X server, watched from outside it
// through the server's DAMAGE extension: the server tells this client of every rectangle drawn
// into the window watched, whatever the program draws with (a shared-memory image, a copy
// from its own back buffer, XRender), and the program does nothing more for it. A picture is a
// rectangle of at least 320 x 240 pixels: a frame drawn, not a label or a button. (The server
// reports one drawing in horizontal bands where small widgets beside the frame were drawn with
// it; the frame's own band is the one that tall.)
//
// The extension's requests are written out here (two of them, and its one event) rather than
// taken from libxcb-damage, whose headers the machine need not have.

#include <QRect>
#include <QSize>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qon::bench {

namespace damage {

// One per program: the connection keeps the extension's opcode by this object's address.
inline xcb_extension_t extension{"DAMAGE", 0};

struct QueryVersion {
    std::uint8_t majorOpcode, minorOpcode;
    std::uint16_t length;
    std::uint32_t clientMajor, clientMinor;
};
struct Create {
    std::uint8_t majorOpcode, minorOpcode;
    std::uint16_t length;
    std::uint32_t damage, drawable;
    std::uint8_t level, pad[3];
};
struct Notify {
    std::uint8_t responseType, level;
    std::uint16_t sequence;
    std::uint32_t drawable, damage, timestamp;
    std::int16_t x, y;
    std::uint16_t width, height;
    std::int16_t geometryX, geometryY;
    std::uint16_t geometryWidth, geometryHeight;
};
static_assert(sizeof(Notify) == 32, "an X event is 32 bytes");

constexpr std::uint8_t queryVersionOpcode = 0, createOpcode = 1;
// Every rectangle as it is drawn, never merged with what was drawn before.
constexpr std::uint8_t rawRectangles = 0;

// Sends `request` (its first 4 bytes filled by the connection); returns its sequence number.
template <typename Request>
unsigned int send(xcb_connection_t* connection, Request& request, std::uint8_t opcode, bool hasReply)
{
    iovec parts[3]; // the connection uses the two before the request's own
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t protocol{1, &extension, opcode, hasReply ? std::uint8_t{0} : std::uint8_t{1}};
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

} // namespace damage

class ScreenUpdates {
public:
    // A frame drawn is at least this large; labels and buttons are smaller.
    static constexpr QSize smallestPicture{320, 240};

    // Watches `window` (an id as xdotool gives it) on `display`; `area` in the window's own
    // coordinates, the whole window when empty.
    ScreenUpdates(const QString& display, const QString& window, const QRect& area = {}) : area_(area)
    {
        connection_.reset(xcb_connect(display.toLatin1().constData(), nullptr));
        xcb_connection_t* c = connection_.get();
        if (xcb_connection_has_error(c) != 0) {
            problem_ = "the X server did not take a connection";
            return;
        }
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &damage::extension);
        if (!present || !present->present) {
            problem_ = "the X server has no DAMAGE extension, which tells what is drawn";
            return;
        }
        firstEvent_ = present->first_event;
        // The server refuses every other request until the client has said which version it
        // speaks.
        damage::QueryVersion query{0, 0, 0, 1, 1};
        xcb_generic_error_t* error = nullptr;
        std::free(xcb_wait_for_reply(c, damage::send(c, query, damage::queryVersionOpcode, true), &error));
        if (error) {
            std::free(error);
            problem_ = "the X server's DAMAGE extension refused the version asked for";
            return;
        }
        damage::Create create{0, 0, 0, xcb_generate_id(c), static_cast<std::uint32_t>(window.toULong()),
                              damage::rawRectangles, {}};
        error = xcb_request_check(c, {damage::send(c, create, damage::createOpcode, false)});
        if (error) {
            std::free(error);
            problem_ = "the window watched is gone";
            return;
        }
    }

    // Why nothing is watched, or nullptr.
    const char* problem() const { return problem_; }

    // From now on: what was drawn so far is forgotten.
    void restart() { pictures(); }

    // The pictures drawn since the last call (or restart).
    int pictures()
    {
        xcb_connection_t* c = connection_.get();
        if (problem_)
            return 0;
        // A round trip: the server has sent every event of what it drew before it answers.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        int count = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == firstEvent_) {
                const auto* notify = reinterpret_cast<const damage::Notify*>(event);
                const QRect drawn(notify->x, notify->y, notify->width, notify->height);
                const QRect watched = area_.isEmpty() ? drawn : area_.intersected(drawn);
                if (watched.width() >= smallestPicture.width() && watched.height() >= smallestPicture.height())
                    ++count;
            }
            std::free(event);
        }
        return count;
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    QRect area_;
    std::uint8_t firstEvent_ = 0;
    const char* problem_ = nullptr;
};

} // namespace qon::bench
