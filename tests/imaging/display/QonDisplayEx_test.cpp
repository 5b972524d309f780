// The real display control, rendered offscreen.
#include "imaging/core/QonImage.h"
#include "support/TestFrames.h"
#include "imaging/display/QonDisplayEx.h"
#include "imaging/display/ScopeTrace.h"
#include "support/PaintCounter.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using qon::PixelFormat;
using qon::QonDisplayEx;
using qon::QonImage;
using qon::test::noise;

const QRgb background = qRgb(64, 64, 64);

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

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest()
    {
        display.resize(200, 150);
        display.show();
    }
    QImage shot() { return display.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QonDisplayEx display;
};

TEST_F(DisplayTest, PlainBackgroundBeforeAnyImageAndAfterReset)
{
    const QonImage frame = monoFrame(64, 48, pattern);
    for (int round = 0; round < 2; ++round) {
        const QImage image = shot();
        for (const QPoint p : {QPoint(0, 0), QPoint(100, 75), QPoint(199, 149)})
            EXPECT_EQ(image.pixel(p), background) << round;
        display.ShowImage(frame);
        EXPECT_EQ(shot().pixel(0, 0), grey(pattern(0, 0)));
        display.ResetDisplay();
    }
}

struct PixelCase {
    double zoom;
    QPoint scroll;
    QPoint view;   // pixel of the view
    QPoint source; // frame pixel expected there; (-1, -1): background
};

TEST_F(DisplayTest, DrawsSharpBlocksAtTheZoomAndScrollInForce)
{
    const QonImage frame = monoFrame(64, 48, pattern);
    display.ShowImage(frame);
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
    const QSize view = display.viewSize();
    EXPECT_LT(view.width(), 200);
    EXPECT_EQ(display.horizontalScrollBar()->maximum(), 256 - view.width());
    EXPECT_EQ(display.verticalScrollBar()->maximum(), 192 - view.height());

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
        const int width = static_cast<int>(512 * zoom);
        const int height = static_cast<int>(384 * zoom);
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
    EXPECT_EQ(image.pixel(62, 40), grey(0));
    EXPECT_EQ(image.pixel(66, 40), grey(255));
    EXPECT_EQ(image.pixel(127, 40), grey(255));
    EXPECT_EQ(image.pixel(128, 40), background);
}

TEST_F(DisplayTest, ANewFrameIsDrawnAfreshAndARepaintWithoutOneReusesTheView)
{
    // The view drawn is kept for repaints that change nothing of it; a new frame written into
    // the same image (into a buffer the display's snapshot does not hold) is what shows next.
    QonImage frame = monoFrame(512, 384, [](int, int) { return 0; });
    display.ShowImage(frame);
    const auto write = [&](std::uint8_t value) {
        frame.beginFrame();
        std::fill(frame.data(), frame.data() + frame.sizeBytes(), value);
        frame.markUpdated();
        display.ShowImage(frame);
    };
    for (const double zoom : {1.0, 0.3, 0.1, 2.0}) {
        SCOPED_TRACE(zoom);
        display.setZoom(zoom);
        write(0);
        ASSERT_EQ(shot().pixel(20, 20), grey(0));
        write(200);
        EXPECT_EQ(shot().pixel(20, 20), grey(200));
        // Bytes changed under the display's snapshot, against the rule, show which view a
        // repaint draws: the kept one, until something of the view changes.
        std::fill(frame.data(), frame.data() + frame.sizeBytes(), std::uint8_t{50});
        EXPECT_EQ(shot().pixel(20, 20), grey(200));
        display.setAScope(1);
        shot();
        display.setAScope(0);
        EXPECT_EQ(shot().pixel(20, 20), grey(50));
    }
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
        display.setZoom(zoom);
        EXPECT_EQ(display.Zoom(), QonDisplayEx::smallestZoom);
        // 640 x 128 at 1/64 is 10 x 2 view pixels.
        const QImage image = shot();
        EXPECT_NE(image.pixel(9, 1), background);
        EXPECT_EQ(image.pixel(10, 1), background);
        EXPECT_EQ(image.pixel(9, 2), background);
    }
    for (const double zoom : {4.000000000000003, 0.40000000000000013, 1.0 / 64, 0.0157, 1e300}) {
        display.setZoom(zoom);
        EXPECT_EQ(display.Zoom(), zoom);
        EXPECT_FALSE(shot().isNull()) << zoom; // draws without fault at the extremes
    }
}

TEST_F(DisplayTest, RedrawsByItselfOnZoomScopeResizeAndShowImage)
{
    qon::test::PaintCounter counter;
    const QonImage frame = monoFrame(64, 48, pattern);
    display.viewport()->installEventFilter(&counter);
    const std::function<void()> changes[] = {
        [&] { display.ShowImage(frame); }, [&] { display.setZoom(2.0); }, [&] { display.setAScope(1); },
        [&] { display.resize(220, 160); }, [&] { display.ResetDisplay(); }};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        counter.paints = 0;
        changes[i]();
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
        EXPECT_EQ(image.pixel(c.viewColumn, qon::scope::plotRow(value, 255, height)), qon::scope::monoTraceColour);
        EXPECT_EQ(qon::scope::plotRow(0, 255, height), height - 1);
        EXPECT_EQ(qon::scope::plotRow(255, 255, height), 0);
    }
    display.setAScope(0);
    display.setZoom(1.0);
    EXPECT_EQ(shot().pixel(10, qon::scope::plotRow(40, 255, display.viewSize().height())), background) << "off again";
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
    for (const int x : {10, 40}) {
        EXPECT_EQ(image.pixel(x, qon::scope::plotRow(x * 4, 255, height)), qon::scope::channelColour(0)) << x;
        EXPECT_EQ(image.pixel(x, qon::scope::plotRow(200, 255, height)), qon::scope::channelColour(1)) << x;
        EXPECT_EQ(image.pixel(x, qon::scope::plotRow(20 + x, 255, height)), qon::scope::channelColour(2)) << x;
    }
}

// Equal images, or the first pixel where they differ.
void expectSameImage(const QImage& actual, const QImage& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

// The view of a frame at one zoom and scroll.
struct Look {
    double zoom;
    QPoint scroll;
};
// Sharp blocks (x4 scrolled to source pixels 11, 7 and 12, 8: the pixels converted then start
// at odd and even places, with the margin before them), the mosaic's cells magnified (0.8),
// shown one to one (0.5), and reduced further (0.3, 0.1).
const Look sharpLooks[] = {{1.0, {0, 0}}, {4.0, {44, 28}}, {4.0, {48, 32}}};
const Look everyLook[] = {sharpLooks[0], sharpLooks[1], sharpLooks[2], {0.8, {0, 0}},
                          {0.5, {0, 0}}, {0.3, {0, 0}},  {0.1, {0, 0}}};

struct KnownPixelCase {
    PixelFormat format;
    std::function<int(int, int, int)> sample; // channel c of pixel (x, y); a mosaic's filter colour c
    std::function<QRgb(int, int)> shown;      // the view's pixel for frame pixel (x, y)
};

TEST_F(DisplayTest, EachFamilyShowsItsPixelsAtKnownPlaces)
{
    const auto rgbSample = [](int x, int y, int c) { return (x * 3 + y * 5 + c * 70) & 0xFF; };
    const auto rgbShown = [&](int x, int y) { return qRgb(rgbSample(x, y, 0), rgbSample(x, y, 1), rgbSample(x, y, 2)); };
    std::vector<KnownPixelCase> cases = {
        {PixelFormat::Mono8, [](int x, int y, int) { return pattern(x, y); }, [](int x, int y) { return grey(pattern(x, y)); }},
        {PixelFormat::Mono12, [](int x, int y, int) { return (x * 61 + y * 29) & 4095; },
         [](int x, int y) { return grey(((x * 61 + y * 29) & 4095) >> 4); }},
        {PixelFormat::Mono16, [](int x, int y, int) { return (x * 997 + y * 313) & 0xFFFF; },
         [](int x, int y) { return grey(((x * 997 + y * 313) & 0xFFFF) >> 8); }},
        {PixelFormat::RGB8, rgbSample, rgbShown},
        {PixelFormat::BGR8, rgbSample, rgbShown}, // held as R, G, B like RGB8
    };
    // A mosaic of one value per filter colour, with noise below the significant bits, is that
    // colour everywhere, edges included.
    for (const PixelFormat format :
         {PixelFormat::BayerRG8, PixelFormat::BayerGR8, PixelFormat::BayerGB8, PixelFormat::BayerBG8,
          PixelFormat::BayerRG12, PixelFormat::BayerGR12, PixelFormat::BayerGB12, PixelFormat::BayerBG12,
          PixelFormat::BayerRG16, PixelFormat::BayerGR16, PixelFormat::BayerGB16, PixelFormat::BayerBG16}) {
        const int shift = qon::facts(format).bits - 8;
        cases.push_back({format, [shift](int x, int y, int c) { return std::array{200, 120, 40}[c] << shift | noise(x, y, c, shift); },
                         [](int, int) { return qRgb(200, 120, 40); }});
    }
    const QPoint places[] = {{0, 0}, {1, 0}, {0, 1}, {11, 8}, {13, 7}, {30, 21}, {56, 36}, {62, 46}, {63, 47}};
    QonImage frame;
    for (const KnownPixelCase& c : cases) {
        SCOPED_TRACE(qon::nameOf(c.format));
        if (qon::facts(c.format).layout == qon::ColourLayout::Bayer)
            qon::test::fillMosaic(frame, c.format, 64, 48, c.sample);
        else
            qon::test::fill(frame, c.format, 64, 48, c.sample);
        display.ShowImage(frame);
        for (const Look& look : sharpLooks) {
            display.setZoom(look.zoom);
            display.horizontalScrollBar()->setValue(look.scroll.x());
            display.verticalScrollBar()->setValue(look.scroll.y());
            const QImage image = shot();
            for (const QPoint p : places) {
                const QPoint view = p * look.zoom - look.scroll;
                if (!QRect(QPoint(0, 0), display.viewSize()).contains(view))
                    continue;
                EXPECT_EQ(image.pixel(view), c.shown(p.x(), p.y())) << "zoom " << look.zoom << " at " << p.x() << "," << p.y();
            }
        }
    }
}

TEST_F(DisplayTest, HighBitDepthShowsItsSignificantBitsAtEveryZoom)
{
    // Each frame looks exactly like the 8-bit frame of its samples' top 8 bits, whether drawn
    // sharp or averaged; BGR8 is held as R, G, B and looks like RGB8.
    struct Case {
        PixelFormat wide, narrow;
    } const cases[] = {{PixelFormat::Mono10, PixelFormat::Mono8},        {PixelFormat::Mono12, PixelFormat::Mono8},
                       {PixelFormat::Mono12p, PixelFormat::Mono8},       {PixelFormat::Mono16, PixelFormat::Mono8},
                       {PixelFormat::BayerRG10, PixelFormat::BayerRG8},  {PixelFormat::BayerGR12, PixelFormat::BayerGR8},
                       {PixelFormat::BayerGB16, PixelFormat::BayerGB8},  {PixelFormat::BayerBG12, PixelFormat::BayerBG8},
                       {PixelFormat::BGR8, PixelFormat::RGB8}};
    QonDisplayEx reference;
    reference.resize(display.size());
    reference.show();
    QonImage wide, narrow;
    for (const Case& c : cases) {
        SCOPED_TRACE(qon::nameOf(c.wide));
        const int bits = qon::facts(c.wide).bits;
        const int shift = bits - qon::facts(c.narrow).bits;
        const auto sample = [bits](int x, int y, int ch) { return noise(x, y, ch, bits); };
        qon::test::fill(wide, c.wide, 301, 211, sample);
        qon::test::fill(narrow, c.narrow, 301, 211, [&](int x, int y, int ch) { return sample(x, y, ch) >> shift; });
        display.ShowImage(wide);
        reference.ShowImage(narrow);
        for (const Look& look : everyLook) {
            SCOPED_TRACE(look.zoom);
            for (QonDisplayEx* d : {&display, &reference}) {
                d->setZoom(look.zoom);
                d->horizontalScrollBar()->setValue(look.scroll.x());
                d->verticalScrollBar()->setValue(look.scroll.y());
            }
            expectSameImage(shot(), reference.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST_F(DisplayTest, SingleColourScenesKeepTheirColourInEveryMosaicOrder)
{
    // Only one filter colour lit, at its format's full scale: every drawn pixel is that pure
    // colour, sharp or averaged. Odd sizes cut the last cells at the right and bottom edges.
    const QRgb pure[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    QonImage frame;
    for (const PixelFormat format :
         {PixelFormat::BayerRG8, PixelFormat::BayerGR8, PixelFormat::BayerGB8, PixelFormat::BayerBG8,
          PixelFormat::BayerRG12, PixelFormat::BayerGR12, PixelFormat::BayerGB12, PixelFormat::BayerBG12,
          PixelFormat::BayerRG16, PixelFormat::BayerGR16, PixelFormat::BayerGB16, PixelFormat::BayerBG16})
        for (int lit = 0; lit < 3; ++lit) {
            SCOPED_TRACE(testing::Message() << qon::nameOf(format) << " colour " << lit);
            const int top = (1 << qon::facts(format).bits) - 1;
            qon::test::fillMosaic(frame, format, 601, 451, [&](int, int, int c) { return c == lit ? top : 0; });
            display.ShowImage(frame);
            std::vector<Look> looks(std::begin(everyLook), std::end(everyLook));
            looks.push_back({std::min(200.0 / 601, 150.0 / 451), {0, 0}}); // "Full"
            for (const Look& look : looks) {
                SCOPED_TRACE(look.zoom);
                display.setZoom(look.zoom);
                display.horizontalScrollBar()->setValue(look.scroll.x());
                display.verticalScrollBar()->setValue(look.scroll.y());
                const QImage image = shot();
                const QSize view = display.viewSize();
                ASSERT_EQ(image.pixel(0, 0), pure[lit]);
                for (int y = 0; y < view.height(); ++y)
                    for (int x = 0; x < view.width(); ++x)
                        if (image.pixel(x, y) != background) {
                            ASSERT_EQ(image.pixel(x, y), pure[lit]) << x << "," << y;
                        }
            }
        }
}

TEST_F(DisplayTest, BelowZoomOneAMosaicIsAveragedByItsCells)
{
    // At 0.5 each view pixel is one 2 x 2 cell: its red, the mean of its greens, its blue. The
    // frame's odd size cuts the last cells, which take their missing sites from the cell before.
    constexpr int width = 65, height = 49;
    QonImage frame;
    for (const PixelFormat format : {PixelFormat::BayerRG8, PixelFormat::BayerGR8, PixelFormat::BayerGB8, PixelFormat::BayerBG8}) {
        SCOPED_TRACE(qon::nameOf(format));
        qon::test::fill(frame, format, width, height, [](int x, int y, int) { return noise(x, y, 0, 8); });
        display.ShowImage(frame);
        display.setZoom(0.5);
        const QImage image = shot();
        for (int cy = 0; cy < (height + 1) / 2; ++cy)
            for (int cx = 0; cx < (width + 1) / 2; ++cx) {
                int red = 0, blue = 0, greens = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int x = 2 * cx + dx, y = 2 * cy + dy;
                        x -= x < width ? 0 : 2;
                        y -= y < height ? 0 : 2;
                        const char filter = qon::test::filterAt(format, x, y);
                        const int value = noise(x, y, 0, 8);
                        (filter == 'R' ? red : filter == 'B' ? blue : greens) += value;
                    }
                ASSERT_EQ(image.pixel(cx, cy), qRgb(red, (greens + 1) / 2, blue)) << "cell " << cx << "," << cy;
            }
    }
}

struct ProfileCase {
    PixelFormat format;
    int column;
};

TEST_F(DisplayTest, AScopeProfilesOnTheFormatsOwnScale)
{
    // Mono12: the middle row (24 of 48) a ramp of 60 a column; one sample beyond the 12 bits.
    const QonImage mono = qon::test::frameOf(PixelFormat::Mono12, 64, 48, [](int x, int y, int) {
        return y != 24 ? 0 : x == 50 ? 0xFFFF : 60 * x;
    });
    display.ShowImage(mono);
    display.setAScope(1);
    for (const double zoom : {1.0, 2.0}) {
        display.setZoom(zoom);
        const QImage image = shot();
        const int height = display.viewSize().height();
        for (const int x : {0, 10, 33, 63})
            EXPECT_EQ(image.pixel(static_cast<int>(x * zoom), qon::scope::plotRow(60 * x, 4095, height)),
                      qon::scope::monoTraceColour)
                << "zoom " << zoom << " column " << x;
        EXPECT_EQ(image.pixel(static_cast<int>(50 * zoom), 0), qon::scope::monoTraceColour) << "beyond the scale: top";
        EXPECT_EQ(qon::scope::plotRow(0, 4095, height), height - 1);
        EXPECT_EQ(qon::scope::plotRow(4095, 4095, height), 0);
        EXPECT_EQ(qon::scope::plotRow(0xFFFF, 4095, height), 0) << "held in the view";
    }

    // A mosaic: red, green and blue traces from the row reconstructed at full depth. Each colour
    // rises or falls evenly along the row and is the same in every row, which bilinear
    // reconstruction gives back exactly at every site.
    const auto level = [](int x, int c) { return std::array{20 + 3 * x, 240 - 3 * x, 5 + x}[c]; };
    QonImage frame;
    for (const PixelFormat format : {PixelFormat::BayerGR12, PixelFormat::BayerRG8, PixelFormat::BayerBG16}) {
        SCOPED_TRACE(qon::nameOf(format));
        const int bits = qon::facts(format).bits;
        qon::test::fillMosaic(frame, format, 64, 48, [&](int x, int, int c) { return level(x, c) << (bits - 8); });
        display.ShowImage(frame);
        display.setZoom(1.0);
        const QImage image = shot();
        const int height = display.viewSize().height();
        for (const int x : {1, 10, 40, 62})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(image.pixel(x, qon::scope::plotRow(level(x, c) << (bits - 8), (1 << bits) - 1, height)),
                          qon::scope::channelColour(c))
                    << "column " << x << " channel " << c;
    }
}

struct PeakCase {
    PixelFormat format;
    int peakWidth; // a mosaic samples each colour every other column: two columns reach them all
    int width;     // 1000: at Full; 2000: at the same factor, scrolled by scrollX
    int scrollX;
};

TEST_F(DisplayTest, AScopeBelowZoomOneReachesEveryPeakOfTheColumnsAViewColumnStandsFor)
{
    // At 0.2 (Full for 1000 columns) a view column stands for five frame columns. Channel c has a
    // peak at full scale where view column 80 + 20c begins (frame column 400 + 100c unscrolled),
    // which nearest-neighbour sampling (the third of the five) misses.
    const PeakCase cases[] = {
        {PixelFormat::Mono8, 1, 1000, 0},     {PixelFormat::Mono12, 1, 1000, 0},    {PixelFormat::Mono16, 1, 1000, 0},
        {PixelFormat::RGB8, 1, 1000, 0},      {PixelFormat::BGR8, 1, 1000, 0},      {PixelFormat::BayerRG8, 2, 1000, 0},
        {PixelFormat::BayerGB12, 2, 1000, 0}, {PixelFormat::BayerBG16, 2, 1000, 0}, {PixelFormat::Mono8, 1, 2000, 150},
        {PixelFormat::RGB8, 1, 2000, 150},
    };
    QonImage frame;
    for (const PeakCase& c : cases) {
        SCOPED_TRACE(testing::Message() << qon::nameOf(c.format) << " scroll " << c.scrollX);
        const int top = (1 << qon::facts(c.format).bits) - 1;
        const auto sample = [&](int x, int, int channel) {
            const int peak = 400 + 5 * c.scrollX + 100 * channel;
            return x >= peak && x < peak + c.peakWidth ? top : 0;
        };
        if (qon::facts(c.format).mosaic != qon::Mosaic::None)
            qon::test::fillMosaic(frame, c.format, c.width, 48, sample);
        else
            qon::test::fill(frame, c.format, c.width, 48, sample);
        display.ShowImage(frame);
        display.setAScope(1);
        const double full = std::min(display.viewSize().width() / 1000.0, display.viewSize().height() / 48.0);
        ASSERT_EQ(full, 0.2);
        display.setZoom(full);
        display.horizontalScrollBar()->setValue(c.scrollX);
        ASSERT_EQ(display.horizontalScrollBar()->value(), c.scrollX);
        const QImage image = shot();
        const int height = display.viewSize().height();
        const bool colour = qon::shownChannels(c.format) == 3;
        for (int channel = 0; channel < qon::shownChannels(c.format); ++channel) {
            const QRgb trace = colour ? qon::scope::channelColour(channel) : qon::scope::monoTraceColour;
            const int x = 80 + 20 * channel;
            EXPECT_EQ(image.pixel(x, qon::scope::plotRow(top, top, height)), trace) << "channel " << channel;
            if (channel == qon::shownChannels(c.format) - 1) { // not drawn over by a later trace
                EXPECT_EQ(image.pixel(x, height - 1), trace) << "down to the column's lowest value";
            }
            for (const int beside : {x - 1, x + 1})
                EXPECT_NE(image.pixel(beside, qon::scope::plotRow(top, top, height)), trace)
                    << "channel " << channel << ": only in the peak's own column";
        }
    }
}

TEST_F(DisplayTest, AScopeFromZoomOneUpIsTheUnbrokenLineOfTheColumnsDrawn)
{
    // Noise in the middle row: each view column's yellow run goes exactly from the previous
    // column's level to its own, the level of the frame column drawn under it.
    const QonImage frame = monoFrame(64, 48, [](int x, int y) { return y == 24 ? noise(x, y, 3, 8) : 0; });
    display.ShowImage(frame);
    display.setAScope(1);
    for (const Look& look : {Look{1.0, {0, 0}}, Look{1.5, {0, 0}}, Look{3.3, {7, 0}}, Look{4.0, {40, 0}}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << look.zoom << " scroll " << look.scroll.x());
        display.setZoom(look.zoom);
        display.horizontalScrollBar()->setValue(look.scroll.x());
        display.verticalScrollBar()->setValue(0);
        ASSERT_EQ(display.horizontalScrollBar()->value(), look.scroll.x());
        const QImage image = shot();
        const int height = display.viewSize().height();
        const int drawn = std::min(qon::zoomedLength(64, look.zoom) - look.scroll.x(), display.viewSize().width());
        int previous = -1;
        for (int x = 0; x < drawn; ++x) {
            const int column = static_cast<int>(std::floor((look.scroll.x() + x + 0.5) / look.zoom));
            const int level = qon::scope::plotRow(frame.row(24)[column], 255, height);
            const int from = previous < 0 ? level : std::min(previous, level);
            const int to = previous < 0 ? level : std::max(previous, level);
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(image.pixel(x, y) == qon::scope::monoTraceColour, y >= from && y <= to) << x << "," << y;
            previous = level;
        }
    }
}

} // namespace
