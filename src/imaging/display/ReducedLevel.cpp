#include "imaging/display/ReducedLevel.h"

#include "imaging/PixelConversion.h"
#include "imaging/QonImage.h"

#include <algorithm>

namespace qon {
namespace {

// The two taps of each reduced index in [from, to), one after the other, clamped to the plane:
// the middle two of its 2^k footprint.
std::vector<int> tapsFor(int from, int to, int k, int planeLength)
{
    const int span = 1 << k;
    const int b = span >> 1;
    const int a = b - 1;
    std::vector<int> taps;
    taps.reserve(2 * static_cast<std::size_t>(std::max(0, to - from)));
    for (int i = from; i < to; ++i) {
        const long long base = static_cast<long long>(i) * span;
        taps.push_back(static_cast<int>(std::min<long long>(base + a, planeLength - 1)));
        taps.push_back(static_cast<int>(std::min<long long>(base + b, planeLength - 1)));
    }
    return taps;
}

template <int Channels>
void reduceRows(const PixelGrid& grid, std::uint8_t* __restrict out)
{
    // __restrict: 8-bit stores may alias anything, which would reload every offset after each.
    const int width = static_cast<int>(grid.columns.size() / 2);
    std::vector<int> offsets(static_cast<std::size_t>(width) * 2);
    int* __restrict a = offsets.data();
    int* __restrict b = offsets.data() + width;
    for (int x = 0; x < width; ++x) {
        a[x] = grid.columns[2 * static_cast<std::size_t>(x)] * Channels;
        b[x] = grid.columns[2 * static_cast<std::size_t>(x) + 1] * Channels;
    }
    for (std::size_t y = 0; y < grid.rows.size() / 2; ++y) {
        const std::uint8_t* __restrict top = grid.plane.row(grid.rows[2 * y]);
        const std::uint8_t* __restrict bottom = grid.plane.row(grid.rows[2 * y + 1]);
        for (int x = 0; x < width; ++x) {
            const int i = a[x];
            const int j = b[x];
            for (int c = 0; c < Channels; ++c)
                out[c] = static_cast<std::uint8_t>((top[i + c] + top[j + c] + bottom[i + c] + bottom[j + c] + 2) >> 2);
            out += Channels;
        }
    }
}

} // namespace

int reducedLength(int length, int k)
{
    return length <= 0 ? 0 : static_cast<int>(((static_cast<long long>(length) - 1) >> k) + 1);
}

void ReducedLevel::clear()
{
    key_ = Key{};
    pixels_.clear();
    samples_.clear();
    plane_ = PixelPlane{};
}

const PixelPlane& ReducedLevel::window(const QonImage& image, int k, int x0, int y0, int x1, int y1)
{
    const Key key{&image, image.serial(), k, x0, y0, x1, y1};
    if (key == key_ && plane_.data)
        return plane_;

    const int level = averagingLevel(image.pixelFormat());
    const PixelGrid grid = averagingSamples(image, tapsFor(x0, x1, k - level, reducedLength(image.ImageWidth(), level)),
                                            tapsFor(y0, y1, k - level, reducedLength(image.ImageHeight(), level)), samples_);
    const int channels = grid.plane.channels;
    const int width = x1 - x0;
    const int height = y1 - y0;
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
    if (channels == 3)
        reduceRows<3>(grid, pixels_.data());
    else
        reduceRows<1>(grid, pixels_.data());

    key_ = key;
    plane_.data = pixels_.data();
    plane_.stride = static_cast<std::size_t>(width) * channels;
    plane_.channels = channels;
    plane_.x0 = x0;
    plane_.y0 = y0;
    plane_.width = width;
    plane_.height = height;
    plane_.fullWidth = reducedLength(image.ImageWidth(), k);
    plane_.fullHeight = reducedLength(image.ImageHeight(), k);
    return plane_;
}

} // namespace qon
