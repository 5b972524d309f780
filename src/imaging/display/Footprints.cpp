#include "imaging/display/Footprints.h"

#include <algorithm>
#include <cmath>

namespace qon {
namespace {

constexpr int finestBits = 12;

} // namespace

Footprints footprintsAlong(int first, int count, double zoom, int planeLength, double largest)
{
    Footprints f;
    // The longest footprint is 1 / zoom, and a pixel more where rounding cuts it twice.
    f.bits = finestBits;
    while (f.bits > 0 && (1 / zoom + 2) * std::ldexp(1.0, f.bits) >= largest)
        --f.bits;
    const double unit = std::ldexp(1.0, f.bits);
    const auto end = static_cast<long long>(planeLength) << f.bits;
    std::vector<long long> edges(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        edges[static_cast<std::size_t>(i)] = std::min(std::llround((first + i) / zoom * unit), end);
    // The last view pixel may lie all but nothing inside the plane: give it what is left.
    for (int i = count - 1; i >= 0; --i)
        edges[static_cast<std::size_t>(i)] = std::min(edges[static_cast<std::size_t>(i)], edges[static_cast<std::size_t>(i) + 1] - 1);
    for (int i = 0; i < count; ++i) {
        const long long from = edges[static_cast<std::size_t>(i)];
        const long long to = edges[static_cast<std::size_t>(i) + 1];
        const auto low = static_cast<int>(from >> f.bits);
        const auto high = static_cast<int>((to - 1) >> f.bits);
        const long long lowEnd = std::min(to, static_cast<long long>(low + 1) << f.bits);
        f.low.push_back(low);
        f.high.push_back(high);
        f.lowWeight.push_back(static_cast<std::uint32_t>(lowEnd - from));
        f.highWeight.push_back(high > low ? static_cast<std::uint32_t>(to - (static_cast<long long>(high) << f.bits)) : 0);
        f.scale.push_back(1.0 / static_cast<double>(to - from));
    }
    f.lowest = count > 0 ? f.low.front() : 0;
    f.highest = count > 0 ? f.high.back() : 0;
    return f;
}

} // namespace qon
