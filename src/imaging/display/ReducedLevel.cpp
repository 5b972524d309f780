#include "imaging/display/ReducedLevel.h"

#include "imaging/QonImage.h"

#include <algorithm>

namespace qon {
namespace {

// Source offsets of the two taps for reduced index i, clamped to the frame.
struct Taps {
    std::vector<int> first, second;
};

Taps tapsFor(int from, int to, int k, int sourceLength)
{
    const int span = 1 << k;
    const int b = span >> 1; // the two middle pixels of the footprint
    const int a = b - 1;
    Taps taps;
    for (int i = from; i < to; ++i) {
        const long long base = static_cast<long long>(i) * span;
        taps.first.push_back(static_cast<int>(std::min<long long>(base + a, sourceLength - 1)));
        taps.second.push_back(static_cast<int>(std::min<long long>(base + b, sourceLength - 1)));
    }
    return taps;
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
    plane_ = PixelPlane{};
}

namespace {

template <int Channels>
void reduceRows(const QonImage& image, const Taps& columns, const Taps& rows, std::uint8_t* __restrict out)
{
    // __restrict: 8-bit stores may alias anything, which would reload every offset after each.
    const int width = static_cast<int>(columns.first.size());
    std::vector<int> offsets(static_cast<std::size_t>(width) * 2);
    int* __restrict a = offsets.data();
    int* __restrict b = offsets.data() + width;
    for (int x = 0; x < width; ++x) {
        a[x] = columns.first[static_cast<std::size_t>(x)] * Channels;
        b[x] = columns.second[static_cast<std::size_t>(x)] * Channels;
    }
    for (std::size_t y = 0; y < rows.first.size(); ++y) {
        const std::uint8_t* __restrict top = image.row(rows.first[y]);
        const std::uint8_t* __restrict bottom = image.row(rows.second[y]);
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

const PixelPlane& ReducedLevel::window(const QonImage& image, int k, int x0, int y0, int x1, int y1)
{
    const Key key{&image, image.serial(), k, x0, y0, x1, y1};
    if (key == key_ && plane_.data)
        return plane_;

    const int channels = bytesPerPixel(image.pixelFormat());
    const int width = x1 - x0;
    const int height = y1 - y0;
    const Taps columns = tapsFor(x0, x1, k, image.ImageWidth());
    const Taps rows = tapsFor(y0, y1, k, image.ImageHeight());
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
    if (channels == 3)
        reduceRows<3>(image, columns, rows, pixels_.data());
    else
        reduceRows<1>(image, columns, rows, pixels_.data());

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
