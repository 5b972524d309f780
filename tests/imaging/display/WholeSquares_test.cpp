// Where every view pixel covers a square of whole plane pixels (zoom 1/2, 1/4 ... 1/64, and a
// mosaic's cells at 1/2), the box filter sums integers instead of shares in doubles. It must
// draw what the general path draws, to the bit: for every format, scrolled, and where the frame's
// edge cuts the last row or column, which the general path draws beside the squares. And a view
// whose bands several threads draw must be the one a thread alone draws.
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"
#include "imaging/display/AreaAverage.h"
#include "imaging/display/ViewMapping.h"
#include "support/TestFrames.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using qon::PixelFormat;

struct Drawing {
    bool squares = true; // the integer path taken
    int threads = 1;     // threads drawing, the caller included
    QSize view{200, 150};
};

// The view of `frame` at `zoom` from canvas pixel `scroll`, drawn as the renderer draws below
// zoom 1.
QImage averaged(const qon::QonImage& frame, double zoom, QPoint scroll, const Drawing& how)
{
    const int level = qon::averagingLevel(frame.pixelFormat());
    const auto planeLength = [level](int length) { return (length + (1 << level) - 1) >> level; };
    const QSize drawn(std::min(qon::zoomedLength(frame.ImageWidth(), zoom) - scroll.x(), how.view.width()),
                      std::min(qon::zoomedLength(frame.ImageHeight(), zoom) - scroll.y(), how.view.height()));
    const double planeZoom = std::ldexp(zoom, level);
    const qon::Footprints xs = qon::footprintsAlong(scroll.x(), drawn.width(), planeZoom, planeLength(frame.ImageWidth()),
                                                    qon::AreaAverage::horizontalLimit);
    const qon::Footprints ys = qon::footprintsAlong(scroll.y(), drawn.height(), planeZoom,
                                                    planeLength(frame.ImageHeight()), qon::AreaAverage::verticalLimit);
    qon::AreaAverage average;
    average.takeWholeSquares(how.squares);
    average.useThreads(how.threads);
    QImage view(drawn, QImage::Format_RGB32);
    average.draw(xs, ys,
                 [&](int y0, int y1, std::vector<std::uint8_t>& storage) {
                     return qon::averagingPlane(frame, xs.lowest, y0, xs.highest + 1, y1, storage);
                 },
                 view);
    return view;
}

// Rows of two views of one size that differ.
int rowsDiffering(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        differing += std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0;
    return differing;
}

TEST(WholeSquaresTest, DrawTheGeneralPathsViewToTheBit)
{
    struct Case {
        PixelFormat format;
        int width, height;
    };
    // Odd sizes cut the last squares (and a mosaic's last cells); 4096 wide has none cut.
    const Case cases[] = {{PixelFormat::Mono8, 601, 451},   {PixelFormat::Mono8, 4096, 130},
                          {PixelFormat::RGB8, 333, 257},    {PixelFormat::Mono12, 517, 389},
                          {PixelFormat::BayerRG8, 601, 451}, {PixelFormat::BayerGB8, 402, 300},
                          {PixelFormat::BayerRG12, 333, 211}};
    const QPoint scrolls[] = {{0, 0}, {37, 11}};
    for (const Case& c : cases) {
        const int bits = qon::facts(c.format).bits;
        const qon::QonImage frame = qon::test::frameOf(
            c.format, c.width, c.height, [bits](int x, int y, int ch) { return qon::test::noise(x, y, ch, bits); });
        for (const double zoom : {0.5, 0.25, 1.0 / 8, 1.0 / 16, 1.0 / 32, 1.0 / 64})
            for (const QPoint scroll : scrolls) {
                if (qon::zoomedLength(c.width, zoom) <= scroll.x() || qon::zoomedLength(c.height, zoom) <= scroll.y())
                    continue;
                SCOPED_TRACE(testing::Message() << qon::nameOf(c.format) << " " << c.width << "x" << c.height << " zoom 1/"
                                                << 1 / zoom << " scroll " << scroll.x() << "," << scroll.y());
                EXPECT_EQ(rowsDiffering(averaged(frame, zoom, scroll, {}), averaged(frame, zoom, scroll, {false})), 0);
            }
    }
}

TEST(WholeSquaresTest, ViewsDrawnByThreadsAreTheOneThreadsToTheBit)
{
    // Views of the main window's size, many bands each, on both paths; each band's rows are
    // drawn by one thread, so a band boundary misplaced or scratch shared shows as rows apart.
    const PixelFormat formats[] = {PixelFormat::Mono8, PixelFormat::RGB8, PixelFormat::Mono12, PixelFormat::BayerRG8};
    for (const PixelFormat format : formats) {
        const int bits = qon::facts(format).bits;
        const qon::QonImage frame =
            qon::test::frameOf(format, 1283, 1931, [bits](int x, int y, int ch) { return qon::test::noise(x, y, ch, bits); });
        for (const double zoom : {0.99, 0.75, 0.5, 1.0 / 3, 0.25, 1.0 / 5, 0.27})
            for (const QPoint scroll : {QPoint(0, 0), QPoint(13, 29)}) {
                SCOPED_TRACE(testing::Message() << qon::nameOf(format) << " zoom " << zoom << " scroll " << scroll.x() << ","
                                                << scroll.y());
                const QImage alone = averaged(frame, zoom, scroll, {true, 1, {537, 509}});
                for (int repeat = 0; repeat < 3; ++repeat)
                    EXPECT_EQ(rowsDiffering(averaged(frame, zoom, scroll, {true, 16, {537, 509}}), alone), 0);
            }
    }
}

} // namespace
