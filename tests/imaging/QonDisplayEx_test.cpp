// The real display control, rendered offscreen.
#include "imaging/QonImage.h"
#include "imaging/display/QonDisplayEx.h"
#include "imaging/display/ScopeTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using qon::PixelFormat;
using qon::QonDisplayEx;
using qon::QonImage;

// qRgb() sets alpha to 255, and so does pixel() on the RGB32 images shot() returns, so whole QRgb
// values can be compared.
const QRgb background = qRgb(64, 64, 64);

// A step right adds 7 and a step down adds 13, modulo 256, so a view pixel drawn from a
// neighbouring frame pixel shows up as a different grey. For example (10, 5) gives 70 + 65 = 135
// and (11, 5) gives 142.
std::uint8_t pattern(int x, int y)
{
    return static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
}

QonImage monoFrame(int width, int height, const std::function<std::uint8_t(int, int)>& value)
{
    QonImage image;
    image.allocate(PixelFormat::Mono8, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.row(y)[x] = value(x, y);
    image.markUpdated();
    return image;
}

QRgb grey(int v)
{
    return qRgb(v, v, v);
}

// Gives each test a fresh 200 x 150 control with no image. Expected positions in the tests are
// counted from the control's top left corner, at scroll 0 unless a test scrolls.
class DisplayTest : public ::testing::Test {
protected:
    DisplayTest()
    {
        display.resize(200, 150);
        // A child widget counts as visible only while its parents are shown, so the scroll bar
        // checks depend on this.
        display.show();
    }
    // grab() paints the control at once, without the event loop, so a test can change a setting
    // and look at the result straight away. The picture takes in the scroll bars too, hence the
    // tests' use of viewSize() to stay clear of them.
    QImage shot() { return display.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QonDisplayEx display;
};

TEST_F(DisplayTest, PlainBackgroundBeforeAnyImageAndAfterReset)
{
    const QonImage frame = monoFrame(64, 48, pattern);
    // The second round starts from the state ResetDisplay() left, so the same background check
    // covers both a new control and a reset one.
    for (int round = 0; round < 2; ++round) {
        const QImage image = shot();
        for (const QPoint p : {QPoint(0, 0), QPoint(100, 75), QPoint(199, 149)})
            EXPECT_EQ(image.pixel(p), background) << round;
        display.ShowImage(frame);
        // pattern(0, 0) is 0, black, which cannot be mistaken for the background's 64.
        EXPECT_EQ(shot().pixel(0, 0), grey(pattern(0, 0)));
        display.ResetDisplay();
    }
}

struct PixelCase {
    double zoom;
    QPoint scroll;
    // (-1, -1) stands for the last pixel of the view, whose position is known only once the scroll
    // bars have taken their space.
    QPoint view;   // pixel of the view
    QPoint source; // frame pixel expected there; (-1, -1): background
};

TEST_F(DisplayTest, DrawsSharpBlocksAtTheZoomAndScrollInForce)
{
    const QonImage frame = monoFrame(64, 48, pattern);
    display.ShowImage(frame);
    // The frame pixel expected is (scroll + view) / zoom, rounded down on each axis. At zoom 4 and
    // scroll (40, 20), view pixel (5, 2) gives 45 / 4 = 11 and 22 / 4 = 5; at zoom 2.5, view pixel
    // (4, 5) gives 1.6, so 1, and 2.
    const PixelCase cases[] = {
        {1.0, {0, 0}, {0, 0}, {0, 0}},
        {1.0, {0, 0}, {63, 47}, {63, 47}},
        {1.0, {0, 0}, {64, 10}, {-1, -1}},
        {1.0, {0, 0}, {10, 48}, {-1, -1}},
        {4.0, {0, 0}, {0, 0}, {0, 0}},
        {4.0, {0, 0}, {3, 3}, {0, 0}},
        {4.0, {0, 0}, {4, 7}, {1, 1}},
        {4.0, {0, 0}, {41, 22}, {10, 5}},
        {4.0, {40, 20}, {0, 0}, {10, 5}},
        {4.0, {40, 20}, {5, 2}, {11, 5}},
        {2.5, {0, 0}, {4, 5}, {1, 2}},
        {4.0, {10000, 10000}, {-1, -1}, {63, 47}}, // scrolled to the far end: its last pixel
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << c.scroll.x() << "," << c.scroll.y()
                                        << " view " << c.view.x() << "," << c.view.y());
        // The zoom has to come before the scroll values: setValue() clamps to the bar's current
        // range, and that range follows the zoom. The same clamping turns 10000 into the far end.
        display.setZoom(c.zoom);
        display.horizontalScrollBar()->setValue(c.scroll.x());
        display.verticalScrollBar()->setValue(c.scroll.y());
        const QRgb expected = c.source.x() < 0 ? background : grey(pattern(c.source.x(), c.source.y()));
        const QPoint lastViewPixel(display.viewSize().width() - 1, display.viewSize().height() - 1);
        EXPECT_EQ(shot().pixel(c.view.x() < 0 ? lastViewPixel : c.view), expected);
    }
}

TEST_F(DisplayTest, ScrollBarsOnlyWhenTheZoomedFrameIsLargerThanTheView)
{
    const QonImage frame = monoFrame(64, 48, pattern);
    display.ShowImage(frame);
    display.setZoom(3.0); // 192 x 144 fits 200 x 150
    EXPECT_FALSE(display.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(display.verticalScrollBar()->isVisible());
    EXPECT_EQ(display.viewSize(), QSize(200, 150));

    display.setZoom(4.0); // 256 x 192: both bars, each range the part that does not fit
    ASSERT_TRUE(display.horizontalScrollBar()->isVisible());
    ASSERT_TRUE(display.verticalScrollBar()->isVisible());
    // Each bar takes space from the view, so the ranges are reckoned from the view as it is now,
    // not from 200 x 150. With a view 185 wide, for instance, the horizontal maximum would be 256
    // - 185 = 71.
    const QSize view = display.viewSize();
    EXPECT_LT(view.width(), 200);
    EXPECT_EQ(display.horizontalScrollBar()->maximum(), 256 - view.width());
    EXPECT_EQ(display.verticalScrollBar()->maximum(), 192 - view.height());

    // 400 x 300 holds the 256 x 192 picture whole. No events are processed before the checks, so
    // the bars must be up to date when resize() returns.
    display.resize(400, 300);
    EXPECT_FALSE(display.horizontalScrollBar()->isVisible()) << "follows the control's size";
    EXPECT_FALSE(display.verticalScrollBar()->isVisible());
}

TEST_F(DisplayTest, ZoomedOutIsSmoothedNotAliased)
{
    // A one-pixel checkerboard: sampling any single pixel gives 0 or 255, smoothing grey.
    const QonImage frame = monoFrame(512, 384, [](int x, int y) { return ((x + y) & 1) ? 255 : 0; });
    display.ShowImage(frame);
    for (const double zoom : {0.75, 0.5, 0.3, 0.1, 0.02}) {
        SCOPED_TRACE(zoom);
        display.setZoom(zoom);
        const QImage image = shot();
        // Rounding down leaves out a partly covered last column or row: at 0.3 the picture is
        // 153.6 x 115.2 and 153 x 115 is checked.
        const int width = static_cast<int>(512 * zoom);
        const int height = static_cast<int>(384 * zoom);
        // The view bounds matter at 0.75, where 384 x 288 is larger than the control. The accepted
        // greys, 88 to 168, shut out black, white and also the background's 64, so an undrawn
        // pixel fails too.
        for (int y = 0; y < std::min(height, display.viewSize().height()); y += 3)
            for (int x = 0; x < std::min(width, display.viewSize().width()); x += 3)
                ASSERT_NEAR(qGray(image.pixel(x, y)), 128, 40) << x << "," << y;
    }
}

TEST_F(DisplayTest, ZoomedOutColourKeepsEachChannel)
{
    QonImage frame;
    frame.allocate(PixelFormat::RGB8, 512, 384);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x) {
            std::uint8_t* p = frame.row(y) + 3 * x;
            // Only red alternates. Green and blue are constant, so averaging must return them
            // exactly, and a mix-up of channels would show as a wrong value.
            p[0] = ((x + y) & 1) ? 255 : 0;
            p[1] = 200;
            p[2] = 10;
        }
    frame.markUpdated();
    display.ShowImage(frame);
    for (const double zoom : {0.75, 0.3}) {
        display.setZoom(zoom);
        const QRgb pixel = shot().pixel(50, 40);
        EXPECT_NEAR(qRed(pixel), 128, 40) << zoom;
        EXPECT_EQ(qGreen(pixel), 200) << zoom;
        EXPECT_EQ(qBlue(pixel), 10) << zoom;
    }
}

TEST_F(DisplayTest, ZoomedOutSmoothingKeepsLargeShapes)
{
    // Left half black, right half white: at 1/4 the edge stays at x = 64 in the view.
    const QonImage frame = monoFrame(512, 384, [](int x, int) { return x < 256 ? 0 : 255; });
    display.ShowImage(frame);
    display.setZoom(0.25);
    const QImage image = shot();
    EXPECT_EQ(image.pixel(10, 40), grey(0));
    // The edge falls at 256 / 4 = 64. Columns 62 and 66 keep two pixels away from it, which leaves
    // room for blending right at the edge but not for a shifted picture.
    EXPECT_EQ(image.pixel(62, 40), grey(0));
    EXPECT_EQ(image.pixel(66, 40), grey(255));
    EXPECT_EQ(image.pixel(127, 40), grey(255));
    // The frame is 512 / 4 = 128 columns wide, so column 128 is the first one past it.
    EXPECT_EQ(image.pixel(128, 40), background);
}

TEST_F(DisplayTest, UnusableZoomHoldsTheSmallestFactorAnyOtherIsKeptExactly)
{
    const QonImage frame = monoFrame(640, 128, pattern);
    display.ShowImage(frame);
    // 1.9e-5 is what "－" sends after "Full" gave 0.10002 on a 5289 x 1000 frame.
    for (const double zoom : {0.0, -0.0, -0.05, -1.0, 1.9e-5, 0.001, 1e-300, std::nextafter(1.0 / 64, 0.0),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(zoom);
        // NaN compares false with every number, so a plain "less than the smallest" test would let
        // it through; infinity would pass such a test as well. Both must end at the smallest
        // factor.
        display.setZoom(zoom);
        EXPECT_EQ(display.Zoom(), QonDisplayEx::smallestZoom);
        // 640 x 128 at 1/64 is 10 x 2 view pixels.
        const QImage image = shot();
        // This pixel is an average over many frame pixels, so the test asks only that something
        // was drawn here, then that the column and the row just past the picture are background.
        EXPECT_NE(image.pixel(9, 1), background);
        EXPECT_EQ(image.pixel(10, 1), background);
        EXPECT_EQ(image.pixel(9, 2), background);
    }
    // Values just above the limit (0.0157 against 0.015625) and far beyond any useful zoom come
    // back bit for bit, with no rounding and no upper limit.
    for (const double zoom : {4.000000000000003, 0.40000000000000013, 1.0 / 64, 0.0157, 1e300}) {
        display.setZoom(zoom);
        EXPECT_EQ(display.Zoom(), zoom);
        EXPECT_FALSE(shot().isNull()) << zoom; // draws without fault at the extremes
    }
}

TEST_F(DisplayTest, RedrawsByItselfOnZoomScopeResizeAndShowImage)
{
    // Counts paint events sent to the control itself. shot() would be no use here, since grab()
    // paints whether or not the control asked for it.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            // False passes the event on, so the control still paints as usual.
            return false;
        }
    } counter;
    const QonImage frame = monoFrame(64, 48, pattern);
    display.installEventFilter(&counter);
    // The order matters: the frame is shown first, so the zoom, scope and resize steps act on a
    // control with an image, and the reset comes last.
    const std::function<void()> changes[] = {
        [&] { display.ShowImage(frame); }, [&] { display.setZoom(2.0); }, [&] { display.setAScope(1); },
        [&] { display.resize(220, 160); }, [&] { display.ResetDisplay(); }};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        counter.paints = 0;
        changes[i]();
        // A repaint request is only queued by Qt; processing events delivers it, and the count is
        // read after that.
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0) << "change " << i;
    }
}

struct TraceCase {
    double zoom;
    int scrollX;
    int viewColumn;
    int sourceColumn;
};

TEST_F(DisplayTest, AScopeTracesTheMiddleRowInStepWithTheColumns)
{
    // Only the middle row (24 of 48) carries a ramp; the rows around it are black.
    const QonImage frame = monoFrame(64, 48, [](int x, int y) { return y == 24 ? x * 4 : 0; });
    display.ShowImage(frame);
    display.setAScope(1);
    // The frame column is (scrollX + viewColumn) / zoom, rounded down: at zoom 4 and scroll 40,
    // view column 150 gives 190 / 4 = 47, whose ramp value is 188.
    const TraceCase cases[] = {{1.0, 0, 10, 10}, {1.0, 0, 60, 60}, {2.0, 0, 21, 10}, {4.0, 0, 7, 1},
                               {4.0, 40, 7, 11}, {4.0, 40, 150, 47}};
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << c.scrollX << " column " << c.viewColumn);
        display.setZoom(c.zoom);
        display.horizontalScrollBar()->setValue(c.scrollX);
        display.verticalScrollBar()->setValue(0);
        const QImage image = shot();
        const int height = display.viewSize().height();
        const int value = c.sourceColumn * 4;
        EXPECT_EQ(image.pixel(c.viewColumn, qon::scope::plotRow(value, height)), qon::scope::monoTraceColour);
        // The plot runs upwards over the full height of the view: 0 on the bottom row, 255 on the
        // top row.
        EXPECT_EQ(qon::scope::plotRow(0, height), height - 1);
        EXPECT_EQ(qon::scope::plotRow(255, height), 0);
    }
    display.setAScope(0);
    display.setZoom(1.0);
    // Value 40 plots below the frame's 48 rows at zoom 1, so with the trace gone nothing but
    // background is left there.
    EXPECT_EQ(shot().pixel(10, qon::scope::plotRow(40, display.viewSize().height())), background) << "off again";
}

TEST_F(DisplayTest, AScopeMarksTheScanLineWhereTheMiddleRowIsDrawn)
{
    // A white middle row puts the trace on the view's top row, clear of the scan line.
    const QonImage frame = monoFrame(64, 48, [](int, int y) { return y == 24 ? 255 : 0; });
    display.ShowImage(frame);
    display.setAScope(1);
    struct Case {
        double zoom;
        int scrollY;
        int scanY;    // view row of the scan line
        int belowRow; // first view row under the middle row's pixels
        int width;    // drawn columns
    };
    // The scan line runs through the middle of row 24, at 24.5 * zoom - scrollY rounded down: 24,
    // 49 and 98 - 40 = 58. The row below starts at 25 * zoom - scrollY: 25, 50 and 60. A width of
    // -1 means the 256 columns at zoom 4 overfill the view.
    for (const Case& c : {Case{1.0, 0, 24, 25, 64}, Case{2.0, 0, 49, 50, 128}, Case{4.0, 40, 58, 60, -1}}) {
        SCOPED_TRACE(c.zoom);
        display.setZoom(c.zoom);
        display.verticalScrollBar()->setValue(c.scrollY);
        const QImage image = shot();
        const int width = c.width < 0 ? display.viewSize().width() : c.width;
        EXPECT_NE(qon::scope::scanLineColourAt(0), qon::scope::scanLineColourAt(4)) << "dashed";
        for (const int x : {0, width / 2, width - 1}) {
            EXPECT_EQ(image.pixel(x, c.scanY), qon::scope::scanLineColourAt(x)) << x;
            EXPECT_EQ(image.pixel(x, 0), qon::scope::monoTraceColour) << x;
            EXPECT_EQ(image.pixel(x, c.belowRow), grey(0)) << x;
        }
        if (c.width > 0) {
            EXPECT_EQ(image.pixel(width, c.scanY), background) << "only across the frame";
        }
    }
}

TEST_F(DisplayTest, AScopeDrawsOneTracePerChannelOfAColourFrame)
{
    QonImage frame;
    frame.allocate(PixelFormat::RGB8, 64, 48);
    std::uint8_t* middle = frame.row(24);
    for (int x = 0; x < 64; ++x) {
        middle[3 * x + 0] = static_cast<std::uint8_t>(x * 4);
        middle[3 * x + 1] = 200;
        middle[3 * x + 2] = static_cast<std::uint8_t>(20 + x);
    }
    frame.markUpdated();
    display.ShowImage(frame);
    display.setAScope(1);
    const QImage image = shot();
    const int height = display.viewSize().height();
    // The three values are well apart in these columns, so no trace covers another: 40, 200 and 30
    // in column 10, then 160, 200 and 60 in column 40.
    for (const int x : {10, 40}) {
        EXPECT_EQ(image.pixel(x, qon::scope::plotRow(x * 4, height)), qon::scope::channelColour(0)) << x;
        EXPECT_EQ(image.pixel(x, qon::scope::plotRow(200, height)), qon::scope::channelColour(1)) << x;
        EXPECT_EQ(image.pixel(x, qon::scope::plotRow(20 + x, height)), qon::scope::channelColour(2)) << x;
    }
}

} // namespace
