#include "imaging/display/ViewMapping.h"

#include <algorithm>
#include <cmath>

namespace qon {
namespace {

// Large enough for any real use, small enough that scroll positions plus a view stay in int.
constexpr double maxContentLength = 1 << 30;

std::vector<int> sourceIndices(int first, int count, double zoom, int sourceLength)
{
    std::vector<int> indices(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const double source = std::floor((first + i + 0.5) / zoom);
        indices[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp(source, 0.0, sourceLength - 1.0));
    }
    return indices;
}

} // namespace

int zoomedLength(int pixels, double zoom)
{
    const double length = std::ceil(pixels * zoom - 1e-6);
    return static_cast<int>(std::clamp(length, pixels > 0 ? 1.0 : 0.0, maxContentLength));
}

QSize ViewMapping::contentSize() const
{
    return {zoomedLength(imageSize.width(), zoom), zoomedLength(imageSize.height(), zoom)};
}

QSize ViewMapping::drawnSize() const
{
    const QSize content = contentSize();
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

} // namespace qon
