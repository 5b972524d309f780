// The zoom buttons and the window layout, against a display fake that keeps the zoom exactly.
#include "main_window/WindowLayout.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qon::test::MainWindowHarness;

struct ZoomCase {
    const char* name;
    int imageWidth, imageHeight; // 0 x 0: no device opened, the image has no size
    std::vector<std::string> clicks;
    double zoom;
    bool plusEnabled, minusEnabled;
    int setZoomCalls;
};

std::vector<std::string> repeat(const char* button, int times, std::vector<std::string> then = {})
{
    std::vector<std::string> clicks(static_cast<std::size_t>(times), button);
    clicks.insert(clicks.end(), then.begin(), then.end());
    return clicks;
}

TEST(ViewZoom, ButtonsSendTheArithmeticAndEnableByTheValueReadBack)
{
    const ZoomCase cases[] = {
        {"29 plus", 640, 480, repeat("cmdDispPlus", 29), 3.9000000000000026, true, true, 29},
        {"30 plus pass 4.0", 640, 480, repeat("cmdDispPlus", 30), 4.000000000000003, false, true, 30},
        {"31st plus is refused", 640, 480, repeat("cmdDispPlus", 31), 4.000000000000003, false, true, 30},
        {"5 minus", 640, 480, repeat("cmdDispMinus", 5), 0.5000000000000001, true, true, 5},
        {"6 minus pass 0.5", 640, 480, repeat("cmdDispMinus", 6), 0.40000000000000013, true, false, 6},
        {"Full 640x480", 640, 480, {"cmdDispFull"}, 0.8390625, true, true, 1},
        {"small Full then minus", 10740, 480, {"cmdDispFull", "cmdDispMinus"}, -0.05, true, false, 2},
        {"x1 after the plus limit", 640, 480, repeat("cmdDispPlus", 30, {"cmdDisp1"}), 1.0, true, true, 31},
        {"Full after the minus limit", 640, 480, repeat("cmdDispMinus", 6, {"cmdDispFull"}), 0.8390625, true, true, 7},
        {"Full before any image", 0, 0, repeat("cmdDispMinus", 6, {"cmdDispFull"}), 0.40000000000000013, true, false, 6},
        {"plus after minus limit", 640, 480, repeat("cmdDispMinus", 6, {"cmdDispPlus"}), 0.50000000000000011, true, true, 7},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowHarness harness;
        if (c.imageWidth > 0) {
            harness.video->imageWidth = c.imageWidth;
            harness.video->imageHeight = c.imageHeight;
            harness.confDialog.answers.push_back(QStringLiteral("camera.ini"));
        }
        harness.window->Form_Load();
        harness.display->resize(537, 509);
        for (const std::string& button : c.clicks)
            harness.click(button.c_str());
        EXPECT_EQ(harness.display->zoom, c.zoom);
        EXPECT_EQ(harness.child<QPushButton>("cmdDispPlus")->isEnabled(), c.plusEnabled);
        EXPECT_EQ(harness.child<QPushButton>("cmdDispMinus")->isEnabled(), c.minusEnabled);
        EXPECT_EQ(harness.log.only("display.setZoom").size(), static_cast<std::size_t>(c.setZoomCalls));
        EXPECT_EQ(harness.log.count("display.ShowImage"), 1) << "zooming never calls ShowImage";
    }
}

TEST(ViewZoom, AScopeSendsOneWhenTickedAndZeroWhenNot)
{
    MainWindowHarness harness;
    harness.window->Form_Load();
    harness.click("chkAScope");
    harness.click("chkAScope");
    EXPECT_EQ(harness.log.only("display.setAScope"),
              (std::vector<std::string>{"display.setAScope(1)", "display.setAScope(0)"}));
}

struct ResizeCase {
    const char* name;
    Qt::WindowState state;
    QSize requested; // outer size the user drags the window to
    QSize window;    // outer size afterwards
    QSize display;   // display control afterwards; empty: as before
};

// The view keeps gaps of 2 pixels at the right and 5 below inside the client area, right of
// the 192-pixel control column.
QSize laidOut(QSize client)
{
    return {client.width() - 192 - 2, client.height() - 5};
}

TEST(ViewLayout, ResizeKeepsTheMinimumAndLaysOutTheDisplay)
{
    const ResizeCase cases[] = {
        // The offscreen platform reports a frame of 2 pixels on every side.
        {"roomy", Qt::WindowNoState, {900, 700}, {900, 700}, {702, 691}},
        {"exactly the minimum", Qt::WindowNoState, {500, 400}, {500, 400}, {302, 391}},
        {"too narrow", Qt::WindowNoState, {400, 500}, {500, 500}, {302, 491}},
        {"too low", Qt::WindowNoState, {600, 300}, {600, 400}, {402, 391}},
        {"both", Qt::WindowNoState, {100, 100}, {500, 400}, {302, 391}},
        {"minimised", Qt::WindowMinimized, {300, 300}, {300, 300}, {}},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowHarness harness;
        harness.window->Form_Load();
        QCoreApplication::processEvents();
        // The outer size includes the frame, which even the offscreen platform draws.
        const QSize frame = harness.window->frameGeometry().size() - harness.window->size();
        const QSize before = harness.display->size();
        EXPECT_EQ(before, QSize(537, 509)) << "laid out when first shown, at the start size";
        harness.window->setWindowState(c.state);
        QCoreApplication::processEvents();
        harness.window->resize(c.requested - frame);
        QCoreApplication::processEvents();
        EXPECT_EQ(harness.window->frameGeometry().size(), c.window);
        EXPECT_EQ(harness.display->size(), c.display.isEmpty() ? before : c.display);
        EXPECT_EQ(harness.display->pos(), QPoint(192, 0));
    }
}

TEST(ViewLayout, MaximisedWindowLaysTheDisplayOutForItsSize)
{
    MainWindowHarness harness;
    harness.window->Form_Load();
    harness.window->showMaximized();
    QCoreApplication::processEvents();
    const QSize outer = harness.window->frameGeometry().size();
    ASSERT_TRUE(harness.window->isMaximized());
    ASSERT_NE(outer, QSize(731, 514));
    EXPECT_EQ(harness.display->size(), laidOut(harness.window->size()));
}

TEST(ViewLayout, MinimumAppliesToTheReportedFrameOrElseToTheFrameTheLayoutWasDrawnFor)
{
    using qon::window_layout::outerSize;
    // No frame reported (no window manager, or not yet): the design's 8 x 25 frame.
    EXPECT_EQ(outerSize({731, 514}, {0, 0}), QSize(739, 539));
    EXPECT_EQ(outerSize({492, 375}, {0, 0}), QSize(500, 400));
    // A reported frame counts as it is, also one that is thin on one axis only.
    EXPECT_EQ(outerSize({731, 514}, {4, 4}), QSize(735, 518));
    EXPECT_EQ(outerSize({731, 514}, {0, 30}), QSize(731, 544));
}

} // namespace
