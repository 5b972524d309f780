/*
 * Works out which source pixel each view pixel shows from the zoom, the scroll and the two sizes.
 * The zoomed size less the scroll, cut to the view, gives the drawn area, and its columns and rows
 * go through one index rule. The lookup of a single position uses that rule too, so it names the
 * pixel drawn there.
 */
#include "imaging/display/ViewMapping.h"

#include <algorithm>
#include <cmath>

namespace qon {
namespace {

// Large enough for any real use, small enough that scroll positions plus a view stay in int.
constexpr double maxContentLength = 1 << 30;

// The source pixel under the centre of canvas pixel `canvas`.
int sourceIndex(int canvas, double zoom, int sourceLength)
{
    const double source = std::floor((canvas + 0.5) / zoom);
    // Catches the canvas pixel that rounding up can add: 5 pixels at zoom 0.5 make 3 canvas
    // pixels, and the last maps to 2.5 / 0.5 = 5, held to 4.
    return static_cast<int>(std::clamp(source, 0.0, sourceLength - 1.0));
}

std::vector<int> sourceIndices(int first, int count, double zoom, int sourceLength)
{
    std::vector<int> indices(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        indices[static_cast<std::size_t>(i)] = sourceIndex(first + i, zoom, sourceLength);
    return indices;
}

} // namespace

int zoomedLength(int pixels, double zoom)
{
    const double length = std::ceil(pixels * zoom - 1e-6);
    // Clamped while still a double, because converting a value beyond int is undefined.
    return static_cast<int>(std::clamp(length, pixels > 0 ? 1.0 : 0.0, maxContentLength));
}

QSize ViewMapping::contentSize() const
{
    return {zoomedLength(imageSize.width(), zoom), zoomedLength(imageSize.height(), zoom)};
}

QSize ViewMapping::drawnSize() const
{
    const QSize content = contentSize();
    // A scroll past the frame's end gives 0, not a negative size.
    return {std::clamp(content.width() - scroll.x(), 0, viewSize.width()),
            std::clamp(content.height() - scroll.y(), 0, viewSize.height())};
}

std::vector<int> ViewMapping::sourceColumns() const
{
    return sourceIndices(scroll.x(), drawnSize().width(), zoom, imageSize.width());
}

std::vector<int> ViewMapping::sourceRows() const
{
    return sourceIndices(scroll.y(), drawnSize().height(), zoom, imageSize.height());
}

std::optional<QPoint> ViewMapping::sourcePixelAt(QPointF device) const
{
    const QSize drawn = drawnSize();
    // Put as a negated test so that NaN also fails it. Testing before the casts matters, as they
    // would turn -0.5 into 0.
    if (!(device.x() >= 0 && device.y() >= 0 && device.x() < drawn.width() && device.y() < drawn.height()))
        return std::nullopt;
    const int column = static_cast<int>(device.x());
    const int row = static_cast<int>(device.y());
    return QPoint(sourceIndex(scroll.x() + column, zoom, imageSize.width()),
                  sourceIndex(scroll.y() + row, zoom, imageSize.height()));
}

} // namespace qon
