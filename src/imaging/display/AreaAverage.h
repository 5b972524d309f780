#pragma once

#include "imaging/core/PixelPlane.h"
#include "imaging/display/Footprints.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace qon {

// The plane rows [y0, y1) over the columns [xs.lowest, xs.highest] at least, 1 or 3 channels,
// converted (where they must be) into `storage`. Called on several threads at once, each with
// storage of its own.
using PlaneRows = std::function<PixelPlane(int y0, int y1, std::vector<std::uint8_t>& storage)>;

// Draws a plane smaller (or, for a mosaic's half-size cells, up to twice larger) by the mean
// of the area each view pixel covers: a box filter. One pass over the plane pixels under the
// view, which the compiler vectorises: for each view row the plane rows it covers are summed
// into column totals (whole rows in 16 bits, then the two partly covered ones by their share);
// each view pixel then sums its columns the same way sideways and divides by its area. Where
// the processor has AVX2, a view row's plane rows are summed in registers, sixteen columns at a
// time, and four view rows go sideways together, one to each vector lane. Where every view
// pixel covers the same square of whole plane pixels (zoom 1/2, 1/4 ... 1/64, or 1 for a
// mosaic's cells at 1/2) the sums are integers throughout, divided by the square's area with
// the same rounding. The plane is asked for a band of view rows at a time, so a plane that is
// converted is converted into memory that stays in the cache; a large view's bands are shared
// out among the calling thread and WorkerPool::shared()'s. A band's rows are drawn the same
// whichever thread draws it, so the view does not depend on how many help.
class AreaAverage {
public:
    // The view's top-left xs.low.size() x ys.low.size() pixels.
    void draw(const Footprints& xs, const Footprints& ys, const PlaneRows& rows, QImage& view);
    // Lets go of the sums' memory.
    void clear();
    // Whether squares of whole plane pixels take their integer path (the default); off, every
    // footprint takes the general one, which the integer path must match to the bit.
    void takeWholeSquares(bool take) { wholeSquares_ = take; }

    // footprintsAlong's `largest` for each axis: down, 255 times a length fits the 32-bit column
    // totals; sideways, a column total (below 2^32) times a length fits an int64.
    static constexpr double verticalLimit = 4294967295.0 / 255;
    static constexpr double horizontalLimit = 1073741824.0;

    // A view pixel's footprint across, as the rows drawn together read it.
    struct Span {
        int low, wholeTo, high;       // value indices: the low end, past the whole columns, the high end
        double lowWeight, highWeight; // the ends' shares
        double middleWeight;          // a whole column's, where the footprint is three wide; else 0
        double scale;                 // 1 / the covered length
    };

    // How many threads draw a view, the caller included, at most 1 + the pool's: 0 (the default)
    // as many as its size pays for, waking a thread costing some 20 us.
    void useThreads(int threads) { threads_ = threads; }

private:
    // The view pixels [first, first + xs.low.size()) of a row, as the general path draws them.
    struct Across {
        Footprints xs;
        int first = 0;
        bool together = false;
        bool narrow = false; // no footprint more than three columns wide
        std::vector<Span> spans;
    };
    // What one drawing thread sums into, and converts its bands into.
    struct Scratch {
        std::vector<std::uint16_t> wholeRows;
        std::vector<std::uint32_t> columns;
        std::vector<std::int64_t> sums;
        std::vector<std::uint32_t> runningSums;
        std::vector<std::uint16_t> down;
        std::vector<std::uint32_t> sideways;
        std::vector<std::uint8_t> storage;
    };
    // The view's pixels, taken once: a QImage's scanLine() is not for several threads.
    struct ViewRows {
        std::uint8_t* bits;
        std::size_t stride;
        std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(bits + stride * static_cast<std::size_t>(y)); }
    };
    // How one view is drawn: its first squareRows x squareColumns pixels as squares of n.
    struct Plan {
        int squareRows = 0, squareColumns = 0, n = 0;
    };

    void prepare(Across& across, const Footprints& xs, int first, const Footprints& ys, int channels);
    void drawBand(Scratch& scratch, const PixelPlane& plane, const Plan& plan, const Footprints& xs, const Footprints& ys,
                  int first, int end, const ViewRows& view) const;
    void drawGeneral(Scratch& scratch, const PixelPlane& plane, const Across& across, const Footprints& ys, int from, int to,
                     const ViewRows& view) const;

    bool wholeSquares_ = true;
    int threads_ = 0;
    Across all_, last_;
    std::vector<Scratch> scratch_;
};

} // namespace qon
