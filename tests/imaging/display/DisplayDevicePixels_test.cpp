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
