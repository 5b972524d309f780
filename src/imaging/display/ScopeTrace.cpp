#include "imaging/display/ScopeTrace.h"

#include "imaging/PixelConversion.h"
#include "imaging/QonImage.h"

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

void draw(QImage& view, const QonImage& image, const ViewMapping& mapping)
{
    const std::vector<int> columns = mapping.sourceColumns();
    const int height = view.height();
    if (columns.empty() || height <= 0)
        return;
    const int row = tracedRow(image);
    const int width = static_cast<int>(columns.size());

    const double scanY = std::floor((row + 0.5) * mapping.zoom) - mapping.scroll.y();
    if (scanY >= 0 && scanY < mapping.drawnSize().height()) {
        auto* line = reinterpret_cast<QRgb*>(view.scanLine(static_cast<int>(scanY)));
        for (int x = 0; x < width; ++x)
            line[x] = scanLineColourAt(x);
    }

    const FullDepthRow samples = fullDepthRow(image, row, columns.front(), columns.back() + 1);
    const int channels = samples.channels;
    for (int c = 0; c < channels; ++c) {
        const QRgb colour = channels == 1 ? monoTraceColour : channelColour(c);
        int previous = -1;
        for (int x = 0; x < width; ++x) {
            const auto at = static_cast<std::size_t>(columns[static_cast<std::size_t>(x)] - samples.x0) * channels;
            const int y = plotRow(samples.samples[at + static_cast<std::size_t>(c)], samples.maxValue, height);
            const int from = previous < 0 ? y : std::min(previous, y);
            const int to = previous < 0 ? y : std::max(previous, y);
            for (int yy = from; yy <= to; ++yy)
                reinterpret_cast<QRgb*>(view.scanLine(yy))[x] = colour;
            previous = y;
        }
    }
}

} // namespace qon::scope
