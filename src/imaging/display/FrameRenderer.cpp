#include "imaging/display/FrameRenderer.h"

#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"
#include "imaging/display/ViewPixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && !defined(QON_NO_X86_SIMD)
#include <immintrin.h>
// Four R, G, B pixels a step into RGB32 in one byte shuffle, where the processor has it.
#define QON_RGB_SSSE3 1
#endif

namespace qon {
namespace {

// One row of 8-bit pixels, consecutive, as RGB32: what zoom 1 draws.
void greyRow(const std::uint8_t* __restrict source, std::size_t count, std::uint32_t* __restrict out)
{
    for (std::size_t x = 0; x < count; ++x)
        out[x] = greyPixel(source[x]);
}

#ifdef QON_RGB_SSSE3
// Each step loads 16 bytes of which it uses 12, so it stops while two more pixels follow in the
// row; returns the pixels done.
__attribute__((target("ssse3"))) std::size_t rgbRowSsse3(const std::uint8_t* source, std::size_t count,
                                                         std::uint32_t* out)
{
    // RGB32 in memory is B, G, R, then the opaque alpha.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaque));
    std::size_t x = 0;
    for (; x + 6 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(pixels, order), alpha));
    }
    return x;
}
#endif

void rgbRow(const std::uint8_t* __restrict source, std::size_t count, std::uint32_t* __restrict out)
{
    std::size_t x = 0;
#ifdef QON_RGB_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        x = rgbRowSsse3(source, count, out);
#endif
    for (; x < count; ++x)
        out[x] = rgbPixel(source[3 * x], source[3 * x + 1], source[3 * x + 2]);
}

void fillBackground(QImage& view, const QSize& drawn)
{
    for (int y = 0; y < view.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(view.scanLine(y));
        std::fill(line + (y < drawn.height() ? drawn.width() : 0), line + view.width(), viewBackground);
    }
}

} // namespace

void FrameRenderer::clear()
{
    view_ = QImage();
    average_.clear();
    converted_ = {};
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
        if (mapping.zoom == 1.0) {
            // The columns are consecutive: a plain conversion of the row.
            (plane.channels == 3 ? rgbRow : greyRow)(source + offsets.front(), columns.size(), out);
        } else if (plane.channels == 3) {
            for (std::size_t x = 0; x < columns.size(); ++x) {
                const std::uint8_t* p = source + offsets[x];
                out[x] = rgbPixel(p[0], p[1], p[2]);
            }
        } else {
            for (std::size_t x = 0; x < columns.size(); ++x)
                out[x] = greyPixel(source[offsets[x]]);
        }
    }
}

void FrameRenderer::renderAveraged(const QonImage& image, const ViewMapping& mapping)
{
    // A mosaic is averaged from its 2 x 2 cells: a plane half the frame's size each way,
    // drawn at twice the zoom.
    const int level = averagingLevel(image.pixelFormat());
    const double zoom = std::ldexp(mapping.zoom, level);
    const auto planeLength = [level](int length) { return (length + (1 << level) - 1) >> level; };
    const QSize drawn = mapping.drawnSize();
    const Footprints xs = footprintsAlong(mapping.scroll.x(), drawn.width(), zoom, planeLength(image.ImageWidth()),
                                          AreaAverage::horizontalLimit);
    const Footprints ys = footprintsAlong(mapping.scroll.y(), drawn.height(), zoom, planeLength(image.ImageHeight()),
                                          AreaAverage::verticalLimit);
    // A band of rows at a time, perhaps on several threads: a format that is converted is
    // converted into the drawing thread's storage, which stays in the cache until it is summed.
    average_.draw(xs, ys,
                  [&](int y0, int y1, std::vector<std::uint8_t>& storage) {
                      return averagingPlane(image, xs.lowest, y0, xs.highest + 1, y1, storage);
                  },
                  view_);
}

} // namespace qon
