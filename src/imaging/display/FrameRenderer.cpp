#include "imaging/display/FrameRenderer.h"

#include "imaging/QonImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qon {
namespace {

constexpr std::uint32_t opaque = 0xFF000000u;

// Bilinear sample positions along one axis: the two neighbours (relative to the stored
// window) and the weight of the second, in 1/256.
struct Axis {
    std::vector<int> lower, upper, weight;
    int first = 0, last = 0; // stored window needed: [first, last]
};

Axis axisFor(int viewFirst, int count, double zoom, double scale, int fullLength)
{
    Axis axis;
    axis.first = fullLength - 1;
    for (int i = 0; i < count; ++i) {
        const double u = (viewFirst + i + 0.5) / zoom * scale - 0.5;
        double lower = std::floor(u);
        int weight = static_cast<int>((u - lower) * 256.0 + 0.5);
        if (lower < 0) {
            lower = 0;
            weight = 0;
        } else if (lower >= fullLength - 1) {
            lower = fullLength - 1;
            weight = 0;
        }
        const int low = static_cast<int>(lower);
        axis.lower.push_back(low);
        axis.upper.push_back(std::min(low + 1, fullLength - 1));
        axis.weight.push_back(weight);
        axis.first = std::min(axis.first, low);
        axis.last = std::max(axis.last, axis.upper.back());
    }
    return axis;
}

inline int blend(int a, int b, int weight)
{
    return a * 256 + (b - a) * weight;
}

} // namespace

int reductionFor(double zoom)
{
    if (!(zoom < 1.0))
        return 0;
    return std::clamp(static_cast<int>(std::floor(std::log2(1.0 / zoom))), 0, 30);
}

void FrameRenderer::clear()
{
    level_.clear();
}

const QImage& FrameRenderer::render(const QonImage& image, const ViewMapping& mapping)
{
    const QSize drawn = mapping.drawnSize();
    if (out_.size() != drawn)
        out_ = QImage(drawn, QImage::Format_RGB32);
    if (drawn.isEmpty())
        return out_;
    if (mapping.zoom >= 1.0)
        renderNearest(image, mapping);
    else
        renderSmooth(image, mapping);
    return out_;
}

void FrameRenderer::renderNearest(const QonImage& image, const ViewMapping& mapping)
{
    const std::vector<int> columns = mapping.sourceColumns();
    const std::vector<int> rows = mapping.sourceRows();
    const bool rgb = image.pixelFormat() == PixelFormat::RGB8;
    const std::size_t rowBytes = columns.size() * sizeof(std::uint32_t);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(out_.scanLine(static_cast<int>(y)));
        // Rows repeat when zoomed in: copy the row above instead of computing it again.
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(out, out_.constScanLine(static_cast<int>(y) - 1), rowBytes);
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

void FrameRenderer::renderSmooth(const QonImage& image, const ViewMapping& mapping)
{
    const int k = reductionFor(mapping.zoom);
    const double scale = std::ldexp(1.0, -k);
    const QSize drawn = mapping.drawnSize();
    const int fullWidth = reducedLength(image.ImageWidth(), k);
    const int fullHeight = reducedLength(image.ImageHeight(), k);
    Axis xs = axisFor(mapping.scroll.x(), drawn.width(), mapping.zoom, scale, fullWidth);
    Axis ys = axisFor(mapping.scroll.y(), drawn.height(), mapping.zoom, scale, fullHeight);

    const PixelPlane plane = k == 0 ? PixelPlane::of(image)
                                    : level_.window(image, k, xs.first, ys.first, xs.last + 1, ys.last + 1);
    const int channels = plane.channels;
    for (std::size_t x = 0; x < xs.lower.size(); ++x) {
        xs.lower[x] = (xs.lower[x] - plane.x0) * channels;
        xs.upper[x] = (xs.upper[x] - plane.x0) * channels;
    }

    for (int y = 0; y < drawn.height(); ++y) {
        const std::size_t yi = static_cast<std::size_t>(y);
        const std::uint8_t* top = plane.row(ys.lower[yi]);
        const std::uint8_t* bottom = plane.row(ys.upper[yi]);
        const int wy = ys.weight[yi];
        auto* out = reinterpret_cast<std::uint32_t*>(out_.scanLine(y));
        for (std::size_t x = 0; x < xs.lower.size(); ++x) {
            const int a = xs.lower[x];
            const int b = xs.upper[x];
            const int wx = xs.weight[x];
            std::uint32_t pixel = opaque;
            for (int c = 0; c < channels; ++c) {
                const int upperRow = blend(top[a + c], top[b + c], wx);
                const int lowerRow = blend(bottom[a + c], bottom[b + c], wx);
                const int value = (upperRow * 256 + (lowerRow - upperRow) * wy + 32768) >> 16;
                pixel |= static_cast<std::uint32_t>(value) << (channels == 1 ? 0 : 8 * (2 - c));
            }
            out[x] = channels == 1 ? opaque | ((pixel & 0xFFu) * 0x010101u) : pixel;
        }
    }
}

} // namespace qon
