#include "imaging/display/FrameRenderer.h"

#include "imaging/PixelConversion.h"
#include "imaging/QonImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qon {
namespace {

constexpr std::uint32_t opaque = 0xFF000000u;

// Area averaging along one axis. A view pixel covers at most sqrt(2) plane pixels (the zoom
// left after the reduction is above 1/sqrt(2)), so at most three, starting at `first`;
// weights in 1/256.
struct Axis {
    std::vector<int> first;
    std::vector<std::uint16_t> w0, w1, w2;
    int lowest = 0, highest = 0; // plane pixels used
    bool threeTaps = false;      // any third weight; at zoom 1 or above on the plane, none
};

Axis averagingAxis(int viewFirst, int count, double zoom, int planeLength)
{
    Axis axis;
    axis.lowest = planeLength - 1;
    for (int i = 0; i < count; ++i) {
        const double from = (viewFirst + i) / zoom;
        const double to = std::min((viewFirst + i + 1) / zoom, static_cast<double>(planeLength));
        const int first = static_cast<int>(std::clamp(std::floor(from), 0.0, planeLength - 1.0));
        std::array<double, 3> cover{};
        for (int j = 0; j < 3; ++j)
            cover[static_cast<std::size_t>(j)] = std::max(0.0, std::min(to, first + j + 1.0) - std::max(from, first + j + 0.0));
        const double total = cover[0] + cover[1] + cover[2];
        int w0 = 256, w1 = 0;
        if (total > 0) {
            w0 = static_cast<int>(std::lround(cover[0] / total * 256));
            w1 = static_cast<int>(std::lround((cover[0] + cover[1]) / total * 256)) - w0;
        }
        const int w2 = 256 - w0 - w1;
        axis.first.push_back(first);
        axis.w0.push_back(static_cast<std::uint16_t>(w0));
        axis.w1.push_back(static_cast<std::uint16_t>(w1));
        axis.w2.push_back(static_cast<std::uint16_t>(w2));
        axis.threeTaps = axis.threeTaps || w2 != 0;
        axis.lowest = std::min(axis.lowest, first);
        axis.highest = std::max(axis.highest, std::min(first + (w2 ? 2 : w1 ? 1 : 0), planeLength - 1));
    }
    return axis;
}

// Averages a grey plane into the view's top-left drawn area. Each plane row is averaged
// horizontally once, into one of four slots: a view row uses at most three consecutive plane
// rows, and the next view row starts no higher.
void averageInto(QImage& view, const PixelPlane& plane, const Axis& xs, const Axis& ys, std::vector<std::uint16_t>& slots)
{
    // __restrict throughout: 8- and 16-bit stores could otherwise alias the offsets and
    // weights, which the compiler would then reload for every value.
    const int width = static_cast<int>(xs.first.size());
    std::vector<int> offsets(static_cast<std::size_t>(width) * 3);
    int* __restrict o0 = offsets.data();
    int* __restrict o1 = o0 + width;
    int* __restrict o2 = o1 + width;
    const int last = plane.width - 1;
    for (int x = 0; x < width; ++x) {
        const int first = xs.first[static_cast<std::size_t>(x)] - plane.x0;
        o0[x] = first;
        o1[x] = std::min(first + 1, last);
        o2[x] = std::min(first + 2, last);
    }
    const std::uint16_t* __restrict w0 = xs.w0.data();
    const std::uint16_t* __restrict w1 = xs.w1.data();
    const std::uint16_t* __restrict w2 = xs.w2.data();
    slots.resize(4 * static_cast<std::size_t>(width));
    std::array<int, 4> slotRow{-1, -1, -1, -1};
    const auto averagedRow = [&](int planeRow) -> const std::uint16_t* {
        const std::size_t slot = static_cast<std::size_t>(planeRow & 3);
        std::uint16_t* __restrict out = slots.data() + slot * static_cast<std::size_t>(width);
        if (slotRow[slot] != planeRow) {
            slotRow[slot] = planeRow;
            const std::uint8_t* __restrict source = plane.row(std::min(planeRow, plane.y0 + plane.height - 1));
            if (xs.threeTaps) {
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<std::uint16_t>(w0[x] * source[o0[x]] + w1[x] * source[o1[x]] + w2[x] * source[o2[x]]);
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<std::uint16_t>(w0[x] * source[o0[x]] + w1[x] * source[o1[x]]);
            }
        }
        return out;
    };

    for (std::size_t y = 0; y < ys.first.size(); ++y) {
        const int first = ys.first[y];
        const std::uint32_t a = ys.w0[y], b = ys.w1[y], c = ys.w2[y];
        const std::uint16_t* __restrict r0 = averagedRow(first);
        const std::uint16_t* __restrict r1 = b ? averagedRow(first + 1) : r0;
        const std::uint16_t* __restrict r2 = c ? averagedRow(first + 2) : r0;
        auto* __restrict out = reinterpret_cast<std::uint32_t*>(view.scanLine(static_cast<int>(y)));
        if (c) {
            for (int x = 0; x < width; ++x)
                out[x] = opaque | ((a * r0[x] + b * r1[x] + c * r2[x] + 32768) >> 16) * 0x010101u;
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = opaque | ((a * r0[x] + b * r1[x] + 32768) >> 16) * 0x010101u;
        }
    }
}

// The colour case of averageInto. Horizontally the three channels of a pixel are 16-bit lanes
// of one 64-bit word (R | G << 16 | B << 32), so each weight is applied to a pixel in one
// multiply; a lane holds at most 255 * 256, so lanes never carry into each other. Each pass
// rounds back to 8 bits per lane.
void averageRgbInto(QImage& view, const PixelPlane& plane, const Axis& xs, const Axis& ys,
                    std::vector<std::uint16_t>& slots)
{
    constexpr std::uint64_t lanes = 0x000000FF00FF00FFull;
    constexpr std::uint64_t half = 0x0000008000800080ull;
    const int width = static_cast<int>(xs.first.size());
    const int spanFirst = xs.lowest - plane.x0;
    const int spanLength = std::min(xs.highest + 2, plane.x0 + plane.width) - xs.lowest;
    std::vector<int> offsets(static_cast<std::size_t>(width) * 3);
    int* __restrict o0 = offsets.data();
    int* __restrict o1 = o0 + width;
    int* __restrict o2 = o1 + width;
    for (int x = 0; x < width; ++x) {
        const int first = xs.first[static_cast<std::size_t>(x)] - xs.lowest;
        o0[x] = first;
        o1[x] = std::min(first + 1, spanLength - 1);
        o2[x] = std::min(first + 2, spanLength - 1);
    }
    const std::uint16_t* __restrict w0 = xs.w0.data();
    const std::uint16_t* __restrict w1 = xs.w1.data();
    const std::uint16_t* __restrict w2 = xs.w2.data();
    std::vector<std::uint64_t> spread(static_cast<std::size_t>(spanLength));
    // Four lanes (R, G, B, unused) of 16 bits per pixel, written as one word.
    const std::size_t slotValues = 4 * static_cast<std::size_t>(width);
    slots.resize(4 * slotValues);
    std::array<int, 4> slotRow{-1, -1, -1, -1};
    const auto averagedRow = [&](int planeRow) -> const std::uint16_t* {
        const std::size_t slot = static_cast<std::size_t>(planeRow & 3);
        std::uint16_t* __restrict out = slots.data() + slot * slotValues;
        const auto put = [&](int x, std::uint64_t value) { std::memcpy(out + 4 * x, &value, sizeof value); };
        if (slotRow[slot] != planeRow) {
            slotRow[slot] = planeRow;
            const std::uint8_t* __restrict source =
                plane.row(std::min(planeRow, plane.y0 + plane.height - 1)) + 3 * spanFirst;
            std::uint64_t* __restrict pixels = spread.data();
            for (int i = 0; i < spanLength; ++i)
                pixels[i] = source[3 * i] | std::uint64_t{source[3 * i + 1]} << 16 | std::uint64_t{source[3 * i + 2]} << 32;
            if (xs.threeTaps) {
                for (int x = 0; x < width; ++x)
                    put(x, ((w0[x] * pixels[o0[x]] + w1[x] * pixels[o1[x]] + w2[x] * pixels[o2[x]] + half) >> 8) & lanes);
            } else {
                for (int x = 0; x < width; ++x)
                    put(x, ((w0[x] * pixels[o0[x]] + w1[x] * pixels[o1[x]] + half) >> 8) & lanes);
            }
        }
        return out;
    };

    // The vertical pass works on the 16-bit lanes one by one, which the compiler vectorises.
    std::vector<std::uint16_t> buffer(4 * static_cast<std::size_t>(width));
    std::uint16_t* __restrict line = buffer.data();
    for (std::size_t y = 0; y < ys.first.size(); ++y) {
        const int first = ys.first[y];
        const std::uint32_t a = ys.w0[y], b = ys.w1[y], c = ys.w2[y];
        const std::uint16_t* __restrict r0 = averagedRow(first);
        const std::uint16_t* __restrict r1 = b ? averagedRow(first + 1) : r0;
        const std::uint16_t* __restrict r2 = c ? averagedRow(first + 2) : r0;
        const int values = 4 * width;
        if (c) {
            for (int i = 0; i < values; ++i)
                line[i] = static_cast<std::uint16_t>((a * r0[i] + b * r1[i] + c * r2[i] + 128) >> 8);
        } else {
            for (int i = 0; i < values; ++i)
                line[i] = static_cast<std::uint16_t>((a * r0[i] + b * r1[i] + 128) >> 8);
        }
        auto* __restrict out = reinterpret_cast<std::uint32_t*>(view.scanLine(static_cast<int>(y)));
        for (int x = 0; x < width; ++x)
            out[x] = opaque | std::uint32_t{line[4 * x]} << 16 | std::uint32_t{line[4 * x + 1]} << 8 | line[4 * x + 2];
    }
}

void fillBackground(QImage& view, const QSize& drawn)
{
    for (int y = 0; y < view.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(view.scanLine(y));
        std::fill(line + (y < drawn.height() ? drawn.width() : 0), line + view.width(), viewBackground);
    }
}

} // namespace

int reductionFor(double zoom)
{
    // The level nearest in size to the zoomed frame: what is left to do is a change of size
    // by at most sqrt(2) either way, and the level has no more than twice the view's pixels.
    int k = 0;
    while (k < 30 && std::ldexp(zoom, k + 1) <= std::sqrt(0.5) * 2)
        ++k;
    return k;
}

void FrameRenderer::clear()
{
    level_.clear();
}

QImage& FrameRenderer::render(const QonImage& image, const ViewMapping& mapping)
{
    if (view_.size() != mapping.viewSize)
        view_ = QImage(mapping.viewSize, QImage::Format_RGB32);
    const QSize drawn = mapping.drawnSize();
    fillBackground(view_, drawn);
    if (!drawn.isEmpty()) {
        if (mapping.zoom >= 1.0)
            renderNearest(image, mapping);
        else
            renderAveraged(image, mapping);
    }
    return view_;
}

void FrameRenderer::renderNearest(const QonImage& image, const ViewMapping& mapping)
{
    const std::vector<int> columns = mapping.sourceColumns();
    const std::vector<int> rows = mapping.sourceRows();
    // Only the source pixels the view shows are converted; both lists rise.
    const PixelPlane plane = eightBit(image, columns.front(), rows.front(), columns.back() + 1, rows.back() + 1, converted_);
    std::vector<std::size_t> offsets(columns.size());
    for (std::size_t x = 0; x < columns.size(); ++x)
        offsets[x] = static_cast<std::size_t>(columns[x] - plane.x0) * static_cast<std::size_t>(plane.channels);
    const std::size_t rowBytes = columns.size() * sizeof(std::uint32_t);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(view_.scanLine(static_cast<int>(y)));
        // Rows repeat when zoomed in: copy the row above instead of computing it again.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(out, view_.constScanLine(static_cast<int>(y) - 1), rowBytes);
            continue;
        }
        const std::uint8_t* source = plane.row(rows[y]);
        if (plane.channels == 3) {
            for (std::size_t x = 0; x < columns.size(); ++x) {
                const std::uint8_t* p = source + offsets[x];
                out[x] = opaque | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            }
        } else {
            for (std::size_t x = 0; x < columns.size(); ++x)
                out[x] = opaque | (std::uint32_t{source[offsets[x]]} * 0x010101u);
        }
    }
}

void FrameRenderer::renderAveraged(const QonImage& image, const ViewMapping& mapping)
{
    // A mosaic is averaged from its 2 x 2 cells, the frame reduced by 2 already.
    const int level = averagingLevel(image.pixelFormat());
    const int k = std::max(reductionFor(mapping.zoom), level);
    const double zoom = std::ldexp(mapping.zoom, k); // what is left after the reduction
    const QSize drawn = mapping.drawnSize();
    const Axis xs = averagingAxis(mapping.scroll.x(), drawn.width(), zoom, reducedLength(image.ImageWidth(), k));
    const Axis ys = averagingAxis(mapping.scroll.y(), drawn.height(), zoom, reducedLength(image.ImageHeight(), k));
    const PixelPlane plane = k == level
                                 ? averagingPlane(image, xs.lowest, ys.lowest, xs.highest + 1, ys.highest + 1, converted_)
                                 : level_.window(image, k, xs.lowest, ys.lowest, xs.highest + 1, ys.highest + 1);
    if (plane.channels == 3)
        averageRgbInto(view_, plane, xs, ys, rgbRows_);
    else
        averageInto(view_, plane, xs, ys, rows_);
}

} // namespace qon
