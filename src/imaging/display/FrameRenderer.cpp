#include "imaging/display/FrameRenderer.h"

#include "imaging/QonImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qon {
namespace {

constexpr std::uint32_t opaque = 0xFF000000u;

// Area averaging along one axis. A view pixel covers 1 to 2 plane pixels (the zoom left after
// the reduction is in (1/2, 1]), so at most three, starting at `first`; weights in 1/256.
struct Axis {
    std::vector<int> first;
    std::vector<std::array<int, 3>> weight;
    int lowest = 0, highest = 0; // plane pixels used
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
        std::array<int, 3> w{256, 0, 0};
        if (total > 0) {
            w[0] = static_cast<int>(std::lround(cover[0] / total * 256));
            w[1] = static_cast<int>(std::lround((cover[0] + cover[1]) / total * 256)) - w[0];
            w[2] = 256 - w[0] - w[1];
        }
        int used = first;
        for (int j = 0; j < 3; ++j)
            if (w[static_cast<std::size_t>(j)] != 0)
                used = std::min(first + j, planeLength - 1);
        axis.first.push_back(first);
        axis.weight.push_back(w);
        axis.lowest = std::min(axis.lowest, first);
        axis.highest = std::max(axis.highest, used);
    }
    return axis;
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
    int k = 0;
    while (k < 30 && std::ldexp(zoom, k + 1) <= 1.0)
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
    const bool rgb = image.pixelFormat() == PixelFormat::RGB8;
    const std::size_t rowBytes = columns.size() * sizeof(std::uint32_t);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(view_.scanLine(static_cast<int>(y)));
        // Rows repeat when zoomed in: copy the row above instead of computing it again.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(out, view_.constScanLine(static_cast<int>(y) - 1), rowBytes);
            continue;
        }
        const std::uint8_t* source = image.row(rows[y]);
        if (rgb) {
            for (std::size_t x = 0; x < columns.size(); ++x) {
                const std::uint8_t* p = source + 3 * static_cast<std::size_t>(columns[x]);
                out[x] = opaque | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            }
        } else {
            for (std::size_t x = 0; x < columns.size(); ++x)
                out[x] = opaque | (std::uint32_t{source[columns[x]]} * 0x010101u);
        }
    }
}

void FrameRenderer::renderAveraged(const QonImage& image, const ViewMapping& mapping)
{
    const int k = reductionFor(mapping.zoom);
    const double zoom = std::ldexp(mapping.zoom, k); // what is left after the reduction
    const QSize drawn = mapping.drawnSize();
    const Axis xs = averagingAxis(mapping.scroll.x(), drawn.width(), zoom, reducedLength(image.ImageWidth(), k));
    const Axis ys = averagingAxis(mapping.scroll.y(), drawn.height(), zoom, reducedLength(image.ImageHeight(), k));
    const PixelPlane plane = k == 0 ? PixelPlane::of(image)
                                    : level_.window(image, k, xs.lowest, ys.lowest, xs.highest + 1, ys.highest + 1);
    const int channels = plane.channels;
    const std::size_t rowValues = static_cast<std::size_t>(drawn.width()) * channels;

    // Each plane row is averaged horizontally once, into one of four slots: a view row uses
    // at most three consecutive plane rows and the next view row starts no higher.
    rows_.resize(4 * rowValues);
    std::array<int, 4> slotRow{-1, -1, -1, -1};
    auto averagedRow = [&](int planeRow) -> const std::uint16_t* {
        const std::size_t slot = static_cast<std::size_t>(planeRow & 3);
        std::uint16_t* out = rows_.data() + slot * rowValues;
        if (slotRow[slot] == planeRow)
            return out;
        slotRow[slot] = planeRow;
        const std::uint8_t* source = plane.row(std::min(planeRow, plane.y0 + plane.height - 1));
        const int last = plane.width - 1;
        for (std::size_t x = 0; x < xs.first.size(); ++x) {
            const int first = xs.first[x] - plane.x0;
            const std::array<int, 3>& w = xs.weight[x];
            const int p0 = first * channels;
            const int p1 = std::min(first + 1, last) * channels;
            const int p2 = std::min(first + 2, last) * channels;
            for (int c = 0; c < channels; ++c)
                *out++ = static_cast<std::uint16_t>(w[0] * source[p0 + c] + w[1] * source[p1 + c] + w[2] * source[p2 + c]);
        }
        return rows_.data() + slot * rowValues;
    };

    for (int y = 0; y < drawn.height(); ++y) {
        const std::size_t yi = static_cast<std::size_t>(y);
        const int first = ys.first[yi];
        const std::array<int, 3>& w = ys.weight[yi];
        const std::uint16_t* r0 = averagedRow(first);
        const std::uint16_t* r1 = w[1] ? averagedRow(first + 1) : r0;
        const std::uint16_t* r2 = w[2] ? averagedRow(first + 2) : r0;
        auto* out = reinterpret_cast<std::uint32_t*>(view_.scanLine(y));
        const auto value = [&](std::size_t i) {
            return static_cast<std::uint32_t>((w[0] * r0[i] + w[1] * r1[i] + w[2] * r2[i] + 32768) >> 16);
        };
        if (channels == 1) {
            for (std::size_t x = 0; x < static_cast<std::size_t>(drawn.width()); ++x)
                out[x] = opaque | value(x) * 0x010101u;
        } else {
            for (std::size_t x = 0; x < static_cast<std::size_t>(drawn.width()); ++x)
                out[x] = opaque | value(3 * x) << 16 | value(3 * x + 1) << 8 | value(3 * x + 2);
        }
    }
}

} // namespace qon
