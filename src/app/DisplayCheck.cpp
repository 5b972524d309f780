#include "app/DisplayCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef QON_CHECK_X_DISPLAY
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace qon {
namespace {

#ifdef QON_CHECK_X_DISPLAY
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The platform plugins Qt tries, in its order, until one starts: QT_QPA_PLATFORM's list
// ("wayland;xcb", each name with its options after a ':'), else Wayland first in a Wayland
// session that is not GNOME's (where Qt stays on X), and X in any case.
std::vector<std::string> platformsQtTries()
{
    std::string list = environment("QT_QPA_PLATFORM");
    if (list.empty()) {
        const std::string desktops = lowerAscii(environment("XDG_CURRENT_DESKTOP") + environment("XDG_SESSION_DESKTOP"));
        const bool wayland = environment("XDG_SESSION_TYPE") == "wayland" && desktops.find("gnome") == std::string::npos;
        list = wayland ? "wayland;xcb" : "xcb";
    }
    std::vector<std::string> platforms;
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        if (!entry.empty())
            platforms.emplace_back(entry.substr(0, entry.find(':')));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return platforms;
}

// Why the Wayland display that Qt's Wayland plugin would connect to does not answer, or empty.
// The Wayland library's rules: WAYLAND_SOCKET hands over a connection already made;
// WAYLAND_DISPLAY (default wayland-0) is the socket's absolute path, or its name in
// XDG_RUNTIME_DIR.
std::string waylandProblem()
{
    if (!environment("WAYLAND_SOCKET").empty())
        return {};
    std::string path = environment("WAYLAND_DISPLAY");
    if (path.empty())
        path = "wayland-0";
    if (path.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return "cannot connect to the Wayland display " + path + " (XDG_RUNTIME_DIR is not set)";
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answered = false;
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        answered = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            close(fd);
    }
    return answered ? std::string() : "cannot connect to the Wayland display " + path;
}
#endif

} // namespace

DisplayCheck::DisplayCheck()
{
#ifdef QON_CHECK_X_DISPLAY
    for (const std::string& platform : platformsQtTries()) {
        std::string why;
        if (platform == "xcb")
            why = xProblem();
        else if (platform.rfind("wayland", 0) == 0)
            why = waylandProblem();
        if (why.empty()) {
            problem_.clear();
            return;
        }
        problem_ += (problem_.empty() ? "" : "; ") + why;
    }
#endif
}

DisplayCheck::~DisplayCheck() = default;

void DisplayCheck::release()
{
    connection_.reset();
}

void DisplayCheck::Disconnect::operator()(xcb_connection_t* connection) const
{
#ifdef QON_CHECK_X_DISPLAY
    xcb_disconnect(connection);
#else
    (void)connection;
#endif
}

std::string DisplayCheck::xProblem()
{
#ifdef QON_CHECK_X_DISPLAY
    const std::string display = environment("DISPLAY");
    if (display.empty())
        return "no display found (DISPLAY is not set)";
    connection_.reset(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection_.get()) == 0)
        return {};
    connection_.reset();
    return "cannot open the display " + display;
#else
    return {};
#endif
}

} // namespace qon
