/*
 * Turns a window of reduced pixels into lists of source columns and rows, two for each reduced
 * index, and has blockMeans build the pixels from them. The result is kept under a key of image,
 * serial, k and window, so repeating a request costs one comparison. Both outcomes return the same
 * member plane, so a reference from an earlier call shows whatever the latest call built.
 */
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
    // Needs k of at least 1, since 0 would put the first tap at -1. With k = 3, index 2 starts at
    // 16 and taps 19 and 20; in a plane 18 long both clamp to 17.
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

} // namespace

int reducedLength(int length, int k)
{
    // Division rounded up: 17 pixels at k = 3 give (16 >> 3) + 1 = 3.
    return length <= 0 ? 0 : static_cast<int>(((static_cast<long long>(length) - 1) >> k) + 1);
}

void ReducedLevel::clear()
{
    key_ = Key{};
    pixels_.clear();
    plane_ = PixelPlane{};
}

const PixelPlane& ReducedLevel::window(const QonImage& image, int k, int x0, int y0, int x1, int y1)
{
    const Key key{&image, image.serial(), k, x0, y0, x1, y1};
    if (key == key_ && plane_.data)
        return plane_;

    // The averaged plane is already reduced by 2^level, so the taps cover only the remaining k -
    // level halvings and clamp to that plane's size.
    const int level = averagingLevel(image.pixelFormat());
    plane_ = blockMeans(image, tapsFor(x0, x1, k - level, reducedLength(image.ImageWidth(), level)),
                        tapsFor(y0, y1, k - level, reducedLength(image.ImageHeight(), level)), pixels_);
    key_ = key;
    plane_.x0 = x0;
    plane_.y0 = y0;
    plane_.fullWidth = reducedLength(image.ImageWidth(), k);
    plane_.fullHeight = reducedLength(image.ImageHeight(), k);
    return plane_;
}

} // namespace qon
