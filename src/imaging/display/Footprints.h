#pragma once

#include <cstdint>
#include <vector>

namespace qon {

// Where the view pixels [first, first + count) of one axis lie on a plane drawn at `zoom`
// (view pixels per plane pixel): view pixel i covers the plane from (first + i) / zoom to
// (first + i + 1) / zoom, cut at the plane's end. Ends are in 1/2^bits of a plane pixel, so
// every plane pixel touched counts by the share of it that is covered, to within 1/2^(bits + 1).
struct Footprints {
    std::vector<int> low, high;                       // first and last plane pixel touched
    std::vector<std::uint32_t> lowWeight, highWeight; // their covered lengths; high's 0 when high == low
    std::vector<double> scale;                        // 1 / the whole covered length
    int bits = 0;                                     // between: whole pixels of 2^bits
    int lowest = 0, highest = 0;                      // the plane pixels read
};

// `largest` bounds a covered length (in 1/2^bits) so the sums stay in their integers: the
// finest ends up to 1/4096 that keep every footprint's length below it.
Footprints footprintsAlong(int first, int count, double zoom, int planeLength, double largest);

} // namespace qon
