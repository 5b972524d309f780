#include "main_window/frmMain.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef QON_CHECK_X_DISPLAY
#include <xcb/xcb.h>
#endif

namespace {

// Why no window can be shown, or nothing when a display is there. Qt itself would abort with
// a long message about platform plugins.
std::string missingDisplay()
{
#ifdef QON_CHECK_X_DISPLAY
    if (std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"))
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no display found (DISPLAY is not set)";
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reachable)
        return std::string("cannot open the display ") + display;
#endif
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::string problem = missingDisplay(); !problem.empty()) {
        std::fprintf(stderr, "QONSample: %s; start it in a graphical session.\n", problem.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QONSample"));
    // The windows place their controls in pixels; a 12-pixel Japanese UI font fits them.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Yu Gothic UI"), QStringLiteral("MS UI Gothic"), font.family()});
    font.setPixelSize(12);
    QApplication::setFont(font);

    qon::frmMain window(qon::frmMain::realParts());
    window.Form_Load();
    return QApplication::exec();
}
