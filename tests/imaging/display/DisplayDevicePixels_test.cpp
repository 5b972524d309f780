// The display control on a scaled screen: run at the scale factors QT_SCALE_FACTOR gives it.
#include "imaging/core/QonImage.h"
#include "support/TestFrames.h"
#include "imaging/display/QonDisplayEx.h"
#include "imaging/display/ScopeTrace.h"
#include "main_window/ZoomPolicy.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

using qon::PixelFormat;
using qon::QonDisplayEx;
using qon::QonImage;

const QRgb background = qRgb(64, 64, 64);

// Neighbours differ in both directions, so a pixel drawn twice or skipped shows.
int pattern(int x, int y)
{
    return (x * 7 + y * 13) & 0xFF;
}

QonImage patternFrame(int width, int height)
{
    return qon::test::frameOf(PixelFormat::Mono8, width, height, [](int x, int y, int) { return pattern(x, y); });
}

int toDevice(int logical, double ratio)
{
    return static_cast<int>(std::lround(logical * ratio));
}

class DevicePixelsTest : public ::testing::Test {
protected:
    DevicePixelsTest()
    {
        // Odd sizes: at 1.5 they fall between device pixels.
        display.resize(201, 151);
        display.show();
        QCoreApplication::processEvents();
    }
    // The view as it reaches the screen, one pixel per device pixel.
    QImage deviceShot()
    {
        const QPixmap pixmap = display.viewport()->grab();
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.size(), QSize(toDevice(display.viewSize().width(), ratio), toDevice(display.viewSize().height(), ratio)));
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    }

    QonDisplayEx display;
    const double ratio = display.devicePixelRatioF();
};

TEST_F(DevicePixelsTest, RunsAtTheScaleFactorItIsGiven)
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    EXPECT_EQ(ratio, factor ? std::atof(factor) : 1.0);
}

TEST_F(DevicePixelsTest, AtZoomOneEachFramePixelIsOneDevicePixel)
{
    constexpr int width = 600, height = 400;
    const QonImage frame = patternFrame(width, height);
    display.ShowImage(frame);
    display.setZoom(1.0);
    ASSERT_TRUE(display.horizontalScrollBar()->isVisible() && display.verticalScrollBar()->isVisible());
    const int farEnd = 100000; // the bars hold it at their maximum
    for (const QPoint scroll : {QPoint(0, 0), QPoint(10, 7), QPoint(farEnd, farEnd)}) {
        SCOPED_TRACE(testing::Message() << "scroll " << scroll.x() << "," << scroll.y());
        display.horizontalScrollBar()->setValue(scroll.x());
        display.verticalScrollBar()->setValue(scroll.y());
        const QPoint first(toDevice(display.horizontalScrollBar()->value(), ratio),
                           toDevice(display.verticalScrollBar()->value(), ratio));
        const QImage image = deviceShot();
        if (scroll.x() == farEnd) {
            EXPECT_GE(first.x() + image.width(), width) << "the last column comes into view";
            EXPECT_GE(first.y() + image.height(), height) << "the last row comes into view";
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPoint source = first + QPoint(x, y);
                const bool inFrame = source.x() < width && source.y() < height;
                const int v = pattern(source.x(), source.y());
                ASSERT_EQ(image.pixel(x, y), inFrame ? qRgb(v, v, v) : background) << "device pixel " << x << "," << y;
            }
    }
}

TEST_F(DevicePixelsTest, FullFitsTheWholeFrameIntoTheDeviceView)
{
    for (const QSize size : {QSize(640, 480), QSize(300, 700), QSize(151, 101)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        display.ShowImage(qon::test::frameOf(PixelFormat::Mono8, size.width(), size.height(), [](int, int, int) { return 255; }));
        display.setZoom(*qon::zoom_policy::fit(display.screenPixelSize(), size));
        EXPECT_FALSE(display.horizontalScrollBar()->isVisible());
        EXPECT_FALSE(display.verticalScrollBar()->isVisible());
        const QImage image = deviceShot();
        // The frame from the top-left corner to the edge of the view on one axis at least.
        int columns = 0, rows = 0;
        while (columns < image.width() && image.pixel(columns, 0) == qRgb(255, 255, 255))
            ++columns;
        while (rows < image.height() && image.pixel(0, rows) == qRgb(255, 255, 255))
            ++rows;
        EXPECT_EQ(columns, qon::zoomedLength(size.width(), display.Zoom()));
        EXPECT_EQ(rows, qon::zoomedLength(size.height(), display.Zoom()));
        EXPECT_TRUE(columns == image.width() || rows == image.height()) << columns << " x " << rows;
    }
}

// The readout under the mouse names the frame pixel drawn there: from zoom 1 up, scrolled, the
// pixel that framePixelAt gives for a position has the colour of the device pixel the position
// falls in; and a table pins the pixel itself, per scale factor, also below zoom 1.
TEST_F(DevicePixelsTest, TheFramePixelUnderTheCursorIsTheOneDrawnThere)
{
    constexpr int width = 600, height = 400;
    const QonImage frame = patternFrame(width, height);
    display.ShowImage(frame);
    struct Row {
        double ratio; // the row holds at this scale factor only; 0: at every one
        double zoom;
        QPoint scroll; // logical, as the scroll bars count
        QPointF at;    // on the viewport, logical
        std::optional<QPoint> pixel;
    };
    const Row rows[] = {
        {1, 1, {0, 0}, {10.7, 3.2}, QPoint(10, 3)},
        {1, 3, {0, 0}, {10, 3}, QPoint(3, 1)},      // (10 + 0.5) / 3, (3 + 0.5) / 3
        {1, 0.5, {0, 0}, {10, 3}, QPoint(21, 7)},   // below 1: the pixel under the centre
        {1, 1, {13, 9}, {0, 0}, QPoint(13, 9)},
        {1, 2, {13, 9}, {1, 1}, QPoint(7, 5)},      // canvas 14, 10
        {1.5, 1, {0, 0}, {10, 3}, QPoint(15, 4)},   // device 15, 4.5
        {1.5, 1, {10, 0}, {10, 3}, QPoint(30, 4)},  // scrolled 15 device pixels
        {2, 1, {0, 0}, {10, 3}, QPoint(20, 6)},
        {2, 4, {0, 0}, {10.25, 3}, QPoint(5, 1)},   // device 20.5 lies in 20: (20 + 0.5) / 4
        {0, 1, {0, 0}, {-1, 5}, std::nullopt},
        {0, 0.25, {0, 0}, {160, 5}, std::nullopt}, // right of a frame drawn 150 logical wide at most
    };
    for (const Row& row : rows) {
        if (row.ratio != 0 && row.ratio != ratio)
            continue;
        SCOPED_TRACE(testing::Message() << "zoom " << row.zoom << " scroll " << row.scroll.x() << "," << row.scroll.y()
                                        << " at " << row.at.x() << "," << row.at.y());
        display.setZoom(row.zoom);
        display.horizontalScrollBar()->setValue(row.scroll.x());
        display.verticalScrollBar()->setValue(row.scroll.y());
        EXPECT_EQ(display.framePixelAt(row.at), row.pixel);
    }
    // (Below 1 the view shows each device pixel's area averaged, so no one frame pixel's colour.)
    for (const double zoom : {1.0, 3.0, 2.5}) {
        display.setZoom(zoom);
        display.horizontalScrollBar()->setValue(11);
        display.verticalScrollBar()->setValue(5);
        const QImage image = deviceShot();
        for (double y = 0.25; y < display.viewSize().height(); y += 6.5)
            for (double x = 0.25; x < display.viewSize().width(); x += 7.5) {
                const QPoint device(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
                const std::optional<QPoint> pixel = display.framePixelAt(QPointF(x, y));
                if (!pixel) {
                    ASSERT_EQ(image.pixel(device), background) << zoom << ": " << x << "," << y;
                    continue;
                }
                const int v = pattern(pixel->x(), pixel->y());
                ASSERT_EQ(image.pixel(device), qRgb(v, v, v)) << zoom << ": " << x << "," << y;
            }
    }
    display.ResetDisplay();
    EXPECT_EQ(display.framePixelAt(QPointF(10, 3)), std::nullopt) << "no frame";
}

TEST(DevicePixelsWindow, FullFitsTheFrameIntoTheDisplaysDevicePixels)
{
    qon::test::MainWindowHarness harness;
    harness.video->imageWidth = 640;
    harness.video->imageHeight = 480;
    harness.confDialog.answers.push_back(QStringLiteral("camera.ini"));
    harness.window->Form_Load();
    harness.display->resize(537, 509);
    harness.click("cmdDispFull");
    const double ratio = harness.display->devicePixelRatioF();
    EXPECT_EQ(harness.display->zoom, std::min(toDevice(537, ratio) / 640.0, toDevice(509, ratio) / 480.0));
}

TEST_F(DevicePixelsTest, TheAScopeTraceIsAsThickAsALogicalPixel)
{
    // A flat middle row at half scale: one horizontal line across the frame.
    const QonImage frame = qon::test::frameOf(PixelFormat::Mono8, 64, 48, [](int, int y, int) { return y == 24 ? 128 : 0; });
    display.ShowImage(frame);
    display.setAScope(1);
    const QImage image = deviceShot();
    const int thickness = std::max(1, static_cast<int>(std::lround(ratio)));
    for (const int x : {0, 30, 63}) {
        int traced = 0;
        for (int y = 0; y < image.height(); ++y)
            traced += image.pixel(x, y) == qon::scope::monoTraceColour;
        EXPECT_EQ(traced, thickness) << "column " << x;
    }
}

} // namespace
