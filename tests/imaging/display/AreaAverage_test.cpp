// Below zoom 1 the real display control shows the box average of the frame: each view pixel
// the mean of the area it stands for, every frame pixel in it by the share of its area inside.
// Compared with that average computed the plain way (BoxAverage.h) within one grey level.
#include "imaging/display/BoxAverage.h"
#include "imaging/core/QonImage.h"
#include "support/TestFrames.h"
#include "imaging/display/QonDisplayEx.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using qon::PixelFormat;
using qon::QonDisplayEx;
using qon::QonImage;
using qon::test::noise;

class AreaAverageTest : public ::testing::Test {
protected:
    AreaAverageTest()
    {
        display.resize(200, 150);
        display.show();
    }

    // Shows `frame` at `zoom` scrolled towards `scroll`, and the difference of the view from
    // the box average of `plane` (the values the format averages, at `planeZoom`).
    template <class Sample>
    qon::test::Difference differenceAt(const QonImage& frame, double zoom, QPoint scroll, QSize plane, int channels,
                                       double planeZoom, Sample sample)
    {
        display.ShowImage(frame);
        display.setZoom(zoom);
        display.horizontalScrollBar()->setValue(scroll.x());
        display.verticalScrollBar()->setValue(scroll.y());
        const QPoint at(display.horizontalScrollBar()->value(), display.verticalScrollBar()->value());
        const QSize view = display.viewSize();
        const QSize drawn(std::min(qon::zoomedLength(frame.ImageWidth(), zoom) - at.x(), view.width()),
                          std::min(qon::zoomedLength(frame.ImageHeight(), zoom) - at.y(), view.height()));
        const QImage shot = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return qon::test::differenceFrom(shot, qon::test::boxAverage(plane, channels, planeZoom, at, drawn, sample));
    }

    QonDisplayEx display;
};

TEST_F(AreaAverageTest, AOnePixelLineKeepsItsAveragedIntensityAtFull)
{
    // A white column and a white row on black, in grey and in two colour channels, at "Full":
    // 0.2 for 1000 columns (five to a view pixel), 0.1869... for 1070, where the line falls
    // across two view pixels at some places. Each view pixel it touches shows its share of it;
    // together they keep its whole intensity, 255 * zoom.
    constexpr int height = 700;
    for (const int width : {1000, 1070}) {
        for (const int lineX : {500, 503, 604}) {
            for (const PixelFormat format : {PixelFormat::Mono8, PixelFormat::RGB8}) {
                SCOPED_TRACE(testing::Message() << qon::nameOf(format) << " " << width << " line at " << lineX);
                const int lineY = lineX / 2;
                const auto sample = [&](int x, int y, int c) { return (x == lineX || y == lineY) && c != 1 ? 255 : 0; };
                const QonImage frame = qon::test::frameOf(format, width, height, sample);
                const double full = std::min(200.0 / width, 150.0 / height);
                EXPECT_LE(differenceAt(frame, full, {0, 0}, {width, height}, qon::samplesPerPixel(format), full, sample).largest,
                          1.0);
                const QImage shot = display.grab().toImage();
                const auto across = [&](int from, int at, bool columns) {
                    // The view pixels over frame pixel `at`, along a row or a column of the view.
                    int sum = 0;
                    for (int v = static_cast<int>(at * full); v < (at + 1) * full; ++v) {
                        const int value = qRed(columns ? shot.pixel(v, from) : shot.pixel(from, v));
                        EXPECT_GT(value, 0) << "view pixel " << v << " across " << from;
                        sum += value;
                    }
                    EXPECT_NEAR(sum, 255 * full, 2) << "across " << from;
                };
                // Away from where the lines cross.
                for (int y = 0; y < 120; y += 7)
                    if (std::abs(y - lineY * full) > 2)
                        across(y, lineX, true);
                for (int x = 0; x < 180; x += 7)
                    if (std::abs(x - lineX * full) > 2)
                        across(x, lineY, false);
            }
        }
    }
}

struct Look {
    double zoom;
    QPoint scroll;
};

TEST_F(AreaAverageTest, EveryFormatShowsTheBoxAverageOfNoise)
{
    // Odd factors put the view pixels' edges anywhere inside frame pixels; 0.75 and 0.6 lie
    // between 1/2 and 1, 0.5 is scrolled, 0.05 is "Full" and more for a large frame.
    constexpr int width = 601, height = 451;
    const Look looks[] = {{0.75, {0, 0}}, {0.6, {37, 11}}, {0.5, {53, 29}}, {0.37, {0, 0}},
                          {std::min(200.0 / width, 150.0 / height), {0, 0}}, {0.13, {0, 0}}, {0.05, {0, 0}}};
    struct Case {
        PixelFormat format;
        int channels; // of the averaged plane
        int level;    // the plane is the frame (0) or its 2 x 2 cells (1)
        // Value c of plane pixel (x, y), from the frame's samples s(x, y, c).
        std::function<double(const std::function<int(int, int, int)>&, int, int, int)> plane;
    };
    const auto own = [](const std::function<int(int, int, int)>& s, int x, int y, int c) { return double(s(x, y, c)); };
    const PixelFormat bayer = PixelFormat::BayerGB8;
    const Case cases[] = {
        {PixelFormat::Mono8, 1, 0, own},
        {PixelFormat::RGB8, 3, 0, own},
        {PixelFormat::Mono12, 1, 0, [](const auto& s, int x, int y, int c) { return double(s(x, y, c) >> 4); }},
        {bayer, 3, 1, [bayer](const auto& s, int x, int y, int c) {
             // The cell's red, the mean of its greens (rounded), its blue.
             int sum = 0, count = 0;
             for (int dy = 0; dy < 2; ++dy)
                 for (int dx = 0; dx < 2; ++dx)
                     if ("RGB"[c] == qon::test::filterAt(bayer, 2 * x + dx, 2 * y + dy)) {
                         sum += s(2 * x + dx, 2 * y + dy, 0);
                         ++count;
                     }
             return double((sum + count / 2) / count);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qon::nameOf(c.format));
        const int bits = qon::facts(c.format).bits;
        const std::function<int(int, int, int)> sample = [bits](int x, int y, int ch) { return noise(x, y, ch, bits); };
        // A mosaic of even size: cells cut by the frame's edge are another test's business.
        const int w = width - c.level, h = height - c.level;
        const QonImage frame = qon::test::frameOf(c.format, w, h, sample);
        for (const Look& look : looks) {
            SCOPED_TRACE(testing::Message() << "zoom " << look.zoom << " scroll " << look.scroll.x() << "," << look.scroll.y());
            const qon::test::Difference d =
                differenceAt(frame, look.zoom, look.scroll, {w >> c.level, h >> c.level}, c.channels,
                             look.zoom * (1 << c.level), [&](int x, int y, int ch) { return c.plane(sample, x, y, ch); });
            EXPECT_LE(d.largest, 1.0);
            EXPECT_LE(d.mean, 0.5);
        }
    }
}

TEST_F(AreaAverageTest, WhiteStaysWhiteWhereTheSumsAreLargest)
{
    // All 255 makes every sum its largest: views far enough down that a footprint's whole
    // columns come near 2^31 and past it, where the rows are drawn together or one at a time.
    constexpr int width = 9000, height = 660;
    for (const PixelFormat format : {PixelFormat::Mono8, PixelFormat::RGB8}) {
        const auto white = [](int, int, int) { return 255; };
        const QonImage frame = qon::test::frameOf(format, width, height, white);
        for (const double zoom : {1 / 30.3, 1 / 44.2, 1 / 47.0}) {
            SCOPED_TRACE(testing::Message() << qon::nameOf(format) << " zoom 1/" << 1 / zoom);
            EXPECT_LT(differenceAt(frame, zoom, {0, 0}, {width, height}, qon::samplesPerPixel(format), zoom, white).largest, 0.5);
        }
    }
}

} // namespace
