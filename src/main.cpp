#include "app/DisplayCheck.h"
#include "app/QonApplication.h"
#include "app/RealParts.h"
#include "app/WindowCloseRequests.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    qon::DisplayCheck display;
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
