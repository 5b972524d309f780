// The display control as a scroll area: its bars, the wheel, the zoom's fixed point, the corner.
#include "imaging/core/QonImage.h"
#include "support/TestFrames.h"
#include "imaging/display/QonDisplayEx.h"
#include "support/PaintCounter.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using qon::PixelFormat;
using qon::QonDisplayEx;
using qon::QonImage;

// Drives a shown 200 x 150 display control through zoom, frame, scroll and wheel changes, then
// checks its bars, its view size and the pixels it grabs. Position-coded frames let a test read
// back from a screenshot which frame pixel was drawn at a view pixel; plain grey frames serve
// where only the geometry counts. The fixture gives each test a fresh control, so no zoom or
// scroll carries over between tests, though cases looped inside one test share it.
const QRgb background = qRgb(64, 64, 64);

// Each pixel tells where it is: red and green the low bits of x and y, blue their high bits.
QRgb positionColour(int x, int y)
{
    // Holds coordinates up to 4095, four high bits each in blue. Pixel (300, 260) becomes red 44,
    // green 4, blue 1 | 1 << 4 = 17.
    return qRgb(x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4);
}

QPoint positionOf(QRgb colour)
{
    // Exact only for an unblended colour: 44, 4, 17 gives 44 | 1 << 8 = 300 and 4 | 1 << 8 = 260.
    return {qRed(colour) | (qBlue(colour) & 0x0F) << 8, qGreen(colour) | (qBlue(colour) >> 4) << 8};
}

QonImage positionFrame(int width, int height)
{
    return qon::test::frameOf(PixelFormat::RGB8, width, height, [](int x, int y, int c) {
        const QRgb colour = positionColour(x, y);
        return c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour);
    });
}

QonImage greyFrame(int width, int height)
{
    return qon::test::frameOf(PixelFormat::Mono8, width, height, [](int, int, int) { return 200; });
}

class ScrollingTest : public ::testing::Test {
protected:
    ScrollingTest()
    {
        display.resize(200, 150);
        display.show();
        // Lets the pending show and layout events run before a test reads sizes or bar visibility.
        QCoreApplication::processEvents();
    }
    QImage shot() { return display.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Meaningful only while a positionFrame covers the middle of the view and is drawn without
    // smoothing, since a mixed colour decodes to a wrong place.
    QPoint middleSource()
    {
        const QSize view = display.viewSize();
        return positionOf(shot().pixel(view.width() / 2, view.height() / 2));
    }
    QScrollBar* h() { return display.horizontalScrollBar(); }
    QScrollBar* v() { return display.verticalScrollBar(); }

    QonDisplayEx display;
};

struct CentreCase {
    double from;
    // In view pixels at the zoom "from", not in frame pixels.
    QPoint scroll;
    double to;
};

TEST_F(ScrollingTest, AZoomChangeKeepsTheFramePointAtTheMiddleOfTheView)
{
    const QonImage frame = positionFrame(640, 480);
    display.ShowImage(frame);
    // The scroll needed after each change stays inside the new range, so clamping at an edge
    // cannot shift the middle. For 3 -> 1 with the middle at view column 100, it goes from 500 to
    // (500 + 100) / 3 - 100 = 100.
    for (const CentreCase& c : {CentreCase{1.0, {0, 0}, 2.0}, CentreCase{2.0, {300, 200}, 4.0},
                                CentreCase{4.0, {1000, 700}, 1.5}, CentreCase{3.0, {500, 400}, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        display.setZoom(c.from);
        // Must follow setZoom: the bar's range depends on the zoom, and a value beyond the current
        // range is clamped.
        h()->setValue(c.scroll.x());
        v()->setValue(c.scroll.y());
        const QPoint before = middleSource();
        display.setZoom(c.to);
        const QPoint after = middleSource();
        // Scroll positions are whole view pixels, so the middle may land on a neighbouring frame
        // pixel.
        EXPECT_LE(std::abs(after.x() - before.x()), 1) << before.x() << " " << after.x();
        EXPECT_LE(std::abs(after.y() - before.y()), 1) << before.y() << " " << after.y();
    }
}

struct BarCase {
    QSize frame; // shown at zoom 1 in the 200 x 150 control
    bool horizontal, vertical;
};

TEST_F(ScrollingTest, BarsAppearExactlyWhenTheFrameIsLargerThanTheViewLeftByThem)
{
    // The limits come from the style's own bar sizes. With bars 16 thick, a 201 x 134 frame needs
    // only the horizontal bar, while 201 x 135 no longer fits the 134 rows left and needs both.
    const int barHeight = h()->sizeHint().height();
    const int barWidth = v()->sizeHint().width();
    const BarCase cases[] = {
        {{200, 150}, false, false},
        {{201, 100}, true, false},
        {{100, 151}, false, true},
        {{201, 150 - barHeight}, true, false},
        {{201, 150 - barHeight + 1}, true, true}, // the horizontal bar makes the vertical one needed
        {{200 - barWidth + 1, 151}, true, true},  // and the other way round
        {{200 - barWidth, 151}, false, true},
    };
    // Each case starts with the bars the previous one left, so a bar no longer needed must also go
    // away.
    for (const BarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << " x " << c.frame.height());
        display.ShowImage(greyFrame(c.frame.width(), c.frame.height()));
        // No event has been processed since ShowImage, so the call itself must have settled bars,
        // view size and ranges.
        EXPECT_EQ(h()->isVisible(), c.horizontal);
        EXPECT_EQ(v()->isVisible(), c.vertical);
        const QSize view = display.viewSize();
        EXPECT_EQ(view, QSize(200 - (c.vertical ? barWidth : 0), 150 - (c.horizontal ? barHeight : 0)));
        EXPECT_EQ(h()->maximum(), std::max(0, c.frame.width() - view.width()));
        EXPECT_EQ(v()->maximum(), std::max(0, c.frame.height() - view.height()));
        QCoreApplication::processEvents();
        EXPECT_EQ(h()->isVisible(), c.horizontal) << "the same once the base class has had its turn";
        EXPECT_EQ(v()->isVisible(), c.vertical);
        EXPECT_EQ(display.viewSize(), view);
    }
}

struct WheelCase {
    const char* name;
    QSize frame;
    Qt::KeyboardModifiers modifiers;
    int horizontal, vertical; // how far each bar moves for one notch towards the user
};

TEST_F(ScrollingTest, TheWheelScrollsDownAltOrNoVerticalBarSideways)
{
    // A notch is three lines of 20 pixels.
    const WheelCase cases[] = {
        {"both bars", {640, 480}, Qt::NoModifier, 0, 60},
        {"both bars, Alt", {640, 480}, Qt::AltModifier, 60, 0},
        {"only the horizontal bar", {640, 100}, Qt::NoModifier, 60, 0},
        {"only the horizontal bar, Alt", {640, 100}, Qt::AltModifier, 60, 0},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        display.ShowImage(greyFrame(c.frame.width(), c.frame.height()));
        h()->setValue(100);
        v()->setValue(100);
        // Read back rather than assumed: without a vertical bar the range is empty and the 100 is
        // clamped to 0.
        const QPoint startH(h()->value(), v()->value());
        const QPointF at(50, 50);
        // An angle delta of 120 is one notch, and the negative sign turns it towards the user,
        // which raises the bar's value.
        QWheelEvent wheel(at, display.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          c.modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(display.viewport(), &wheel);
        EXPECT_EQ(h()->value() - startH.x(), c.horizontal);
        EXPECT_EQ(v()->value() - startH.y(), c.vertical);
    }
}

TEST_F(ScrollingTest, TheCornerBetweenTheBarsShowsTheBackground)
{
    display.ShowImage(positionFrame(640, 480));
    // Without both bars there is no corner, and the points below would lie outside the image or on
    // the frame.
    ASSERT_TRUE(h()->isVisible() && v()->isVisible());
    const QImage image = shot();
    const QSize view = display.viewSize();
    // The first and last pixel of the corner. Blue is at most 18 in a 640 x 480 position frame, so
    // the background's 64 cannot be a frame pixel.
    for (const QPoint p : {QPoint(view.width(), view.height()), QPoint(199, 149)})
        EXPECT_EQ(image.pixel(p), background) << p.x() << "," << p.y();
}

TEST_F(ScrollingTest, ANewFrameRepaintsTheViewNotTheBars)
{
    qon::test::PaintCounter view, bars;
    display.ShowImage(positionFrame(640, 480));
    // Flushes the first frame's layout and paints, so the counters see only what the second
    // ShowImage causes.
    QCoreApplication::processEvents();
    display.viewport()->installEventFilter(&view);
    h()->installEventFilter(&bars);
    v()->installEventFilter(&bars);
    // The same size as before, so neither bar's range changes and neither has a reason to repaint.
    display.ShowImage(positionFrame(640, 480));
    QCoreApplication::processEvents();
    EXPECT_GT(view.paints, 0);
    EXPECT_EQ(bars.paints, 0);
}

} // namespace
