#include "imaging/display/ScopeTrace.h"

#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"

#include <algorithm>
#include <cmath>

namespace qon::scope {

QRgb channelColour(int channel)
{
    static constexpr QRgb colours[] = {0xFFFF4040u, 0xFF40FF40u, 0xFF40A0FFu};
    return colours[channel];
}

QRgb scanLineColourAt(int viewColumn)
{
    return (viewColumn / 4) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
}

int tracedRow(const QonImage& image)
{
    return image.ImageHeight() / 2;
}

int plotRow(int value, int maxValue, int viewHeight)
{
    const long long top = viewHeight - 1;
    const long long v = std::clamp(value, 0, maxValue);
    return static_cast<int>(top - (v * top + maxValue / 2) / maxValue);
}

namespace {

// Frame columns [first, last) that one view column stands for.
struct Span {
    int first = 0, last = 0;
};

// From zoom 1 up each view column stands for the frame column drawn under it. Below 1 it stands
// for every frame column whose centre falls in it, so each frame column of the visible part
// counts in exactly one view column and none is skipped. A view column that no centre falls in
// (the last one, at some factors) keeps the column drawn under it.
std::vector<Span> columnSpans(const std::vector<int>& columns, const ViewMapping& mapping)
{
    std::vector<Span> spans(columns.size());
    for (std::size_t x = 0; x < columns.size(); ++x)
        spans[x] = {columns[x], columns[x] + 1};
    if (mapping.zoom >= 1.0)
        return spans;
    std::vector<bool> reached(columns.size(), false);
    const int left = mapping.scroll.x();
    const int width = static_cast<int>(columns.size());
    const int imageWidth = mapping.imageSize.width();
    const double from = std::floor(left / mapping.zoom - 0.5);
    const double to = std::ceil((left + width) / mapping.zoom);
    const int j0 = static_cast<int>(std::clamp(from, 0.0, static_cast<double>(imageWidth)));
    const int j1 = static_cast<int>(std::clamp(to, 0.0, static_cast<double>(imageWidth)));
    for (int j = j0; j < j1; ++j) {
        const double x = std::floor((j + 0.5) * mapping.zoom) - left;
        if (x < 0 || x >= width)
            continue;
        const auto at = static_cast<std::size_t>(x);
        if (!reached[at])
            spans[at].first = j;
        spans[at].last = j + 1;
        reached[at] = true;
    }
    return spans;
}

} // namespace

void draw(QImage& view, const QonImage& image, const ViewMapping& mapping)
{
    const std::vector<int> columns = mapping.sourceColumns();
    const int height = view.height();
    if (columns.empty() || height <= 0)
        return;
    const int row = tracedRow(image);
    const int width = static_cast<int>(columns.size());
    // Lines one logical pixel thick, so they read the same on a scaled screen.
    const int thickness = std::max(1, static_cast<int>(std::lround(view.devicePixelRatio())));

    const double scanY = std::floor((row + 0.5) * mapping.zoom) - mapping.scroll.y();
    const int drawnHeight = mapping.drawnSize().height();
    if (scanY >= 0 && scanY < drawnHeight) {
        const int lastRow = std::min(drawnHeight, static_cast<int>(scanY) + thickness);
        for (int y = static_cast<int>(scanY); y < lastRow; ++y) {
            auto* line = reinterpret_cast<QRgb*>(view.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = scanLineColourAt(x / thickness);
        }
    }

    const std::vector<Span> spans = columnSpans(columns, mapping);
    int first = spans.front().first, last = spans.front().last;
    for (const Span& span : spans) {
        first = std::min(first, span.first);
        last = std::max(last, span.last);
    }
    FullDepthRow samples = fullDepthRow(image, row, first, last);
    balance(samples, image.viewBalance());
    const int channels = samples.channels;
    for (int c = 0; c < channels; ++c) {
        const QRgb colour = channels == 1 ? monoTraceColour : channelColour(c);
        const auto sampleAt = [&](int column) {
            return static_cast<int>(samples.samples[static_cast<std::size_t>(column - samples.x0) * channels + static_cast<std::size_t>(c)]);
        };
        int previous = -1;
        for (int x = 0; x < width; ++x) {
            const Span span = spans[static_cast<std::size_t>(x)];
            int low = sampleAt(span.first), high = low;
            long long sum = 0;
            for (int j = span.first; j < span.last; ++j) {
                const int value = sampleAt(j);
                low = std::min(low, value);
                high = std::max(high, value);
                sum += value;
            }
            const long long count = span.last - span.first;
            const int mean = static_cast<int>((sum + count / 2) / count);
            // The trace runs through the means; the column is filled from its lowest value to
            // its highest, which from zoom 1 up are its one value.
            const int y = plotRow(mean, samples.maxValue, height);
            const int top = plotRow(high, samples.maxValue, height);
            const int bottom = plotRow(low, samples.maxValue, height);
            const int to = std::min(height - 1, (previous < 0 ? bottom : std::max(previous, bottom)) + thickness - 1);
            const int from = std::max(0, std::min(previous < 0 ? top : std::min(previous, top), to - thickness + 1));
            for (int yy = from; yy <= to; ++yy)
                reinterpret_cast<QRgb*>(view.scanLine(yy))[x] = colour;
            previous = y;
        }
    }
}

} // namespace qon::scope
