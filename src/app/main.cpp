#include "main_window/frmMain.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
#ifdef Q_OS_LINUX
    // Without any display Qt would abort with a long plugin message; say it in one line.
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!hasDisplay) {
        std::fprintf(stderr, "QONSample: no display found (DISPLAY is not set); start it in a graphical session.\n");
        return 2;
    }
#endif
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
