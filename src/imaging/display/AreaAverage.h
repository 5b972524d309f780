#pragma once

#include "imaging/core/PixelPlane.h"

#include <QImage>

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

// Draws a plane smaller (or, for a mosaic's half-size cells, up to twice larger) by the mean
// of the area each view pixel covers: a box filter. One pass over the plane pixels under the
// view, which the compiler vectorises: for each view row the plane rows it covers are summed
// into column totals (whole rows in 16 bits, then the two partly covered ones by their share);
// each view pixel then sums its columns the same way sideways and divides by its area. Where
// the processor has AVX2, a view row's plane rows are summed in registers, sixteen columns at a
// time, and four view rows go sideways together, one to each vector lane.
class AreaAverage {
public:
    // The view's top-left xs.low.size() x ys.low.size() pixels. `plane` holds the pixels
    // [xs.lowest, xs.highest] x [ys.lowest, ys.highest] at least, 1 or 3 channels.
    void draw(const PixelPlane& plane, const Footprints& xs, const Footprints& ys, QImage& view);
    // Lets go of the sums' memory.
    void clear();

    // footprintsAlong's `largest` for each axis: down, 255 times a length fits the 32-bit column
    // totals; sideways, a column total (below 2^32) times a length fits an int64.
    static constexpr double verticalLimit = 4294967295.0 / 255;
    static constexpr double horizontalLimit = 1073741824.0;

    // A view pixel's footprint across, as the rows drawn together read it.
    struct Span {
        int low, wholeTo, high;       // value indices: the low end, past the whole columns, the high end
        double lowWeight, highWeight; // the ends' shares
        double scale;                 // 1 / the covered length
    };

private:
    std::vector<std::uint16_t> wholeRows_;
    std::vector<std::uint32_t> columns_;
    std::vector<std::int64_t> sums_;
    std::vector<std::uint32_t> runningSums_;
    std::vector<Span> spans_;
};

} // namespace qon
