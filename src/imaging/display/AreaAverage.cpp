/*
 * Scales a plane into a 32-bit view by averaging what each view pixel covers. draw() splits the
 * view into pixels drawn as whole squares and the rest, prepares the column footprints, fetches
 * the first band, then lets the caller and the pool's threads take bands from a shared counter.
 * For each band drawBand() sends the squares to squaresRow() and what is left to drawGeneral(),
 * which sums plane rows into column totals and averages those sideways. The plan and footprints
 * are settled before the threads start and only read from then on, while each thread writes to its
 * own Scratch and its own view rows.
 */
#include "imaging/display/AreaAverage.h"

#include "imaging/core/WorkerPool.h"
#include "imaging/display/BoxSums.h"
#include "imaging/display/BoxSumsAvx2.h"
#include "imaging/display/WholeSquares.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qon {
namespace {

using box::averageColumns;
using box::lanes;
using box::squaresRow;
using box::sumDown;
using box::wholeRun;
using box::WholeRun;
#ifdef QON_ROWS_TOGETHER
using box::averageTogether;
using box::hasAvx2;
using box::sumDownTogether;
using box::togetherFits;
#endif

// Footprints [from, end) of an axis.
Footprints tailOf(const Footprints& f, int from)
{
    Footprints tail;
    const auto at = static_cast<std::ptrdiff_t>(from);
    tail.low.assign(f.low.begin() + at, f.low.end());
    tail.high.assign(f.high.begin() + at, f.high.end());
    tail.lowWeight.assign(f.lowWeight.begin() + at, f.lowWeight.end());
    tail.highWeight.assign(f.highWeight.begin() + at, f.highWeight.end());
    tail.scale.assign(f.scale.begin() + at, f.scale.end());
    tail.bits = f.bits;
    // Footprints run in order along the axis, so the first low and the last high bound the tail.
    // drawGeneral() sums just the columns between them, which spares it those already drawn as
    // squares.
    tail.lowest = tail.low.empty() ? 0 : tail.low.front();
    tail.highest = tail.high.empty() ? 0 : tail.high.back();
    return tail;
}

// View rows asked of the plane at once: about this many plane rows, in whole groups of lanes.
constexpr int planeRowsAtOnce = 64;
// A thread more helps a view for about this much work of its own, counted in plane values read
// (a view pixel of the general path costing as much as generalPixelWork of them): a few tens of
// microseconds, more where the plane is converted, against the 20 us or so that waking it costs.
constexpr std::size_t workPerThread = std::size_t{1} << 18;
constexpr std::size_t generalPixelWork = 16;
// And at most this many threads in all: a few already read the frame at the memory's pace, and
// every one more costs its waking in processor time on every frame.
constexpr std::size_t mostThreads = 4;

} // namespace

void AreaAverage::clear()
{
    // draw() prepares the footprints it needs and sizes scratch_ again, so clearing costs the next
    // view only its allocations. It must not run while draw() does.
    all_ = {};
    last_ = {};
    scratch_ = {};
}

// Sets up the view columns from `first` on for drawGeneral(). Spans are filled only when rows can
// be drawn together; otherwise averageColumns() works from xs itself.
void AreaAverage::prepare(Across& across, const Footprints& xs, int first, const Footprints& ys, int channels)
{
    across.xs = first == 0 ? xs : tailOf(xs, first);
    across.first = first;
#ifdef QON_ROWS_TOGETHER
    across.together = togetherFits(across.xs, ys);
#else
    (void)ys;
    across.together = false;
#endif
    across.spans.clear();
    across.narrow = false;
    if (!across.together)
        return;
    const Footprints& f = across.xs;
    across.narrow = true;
    for (std::size_t i = 0; i < f.low.size(); ++i) {
        // Indices count values from the first summed column, not from the plane's edge. With
        // lowest 10, columns 12 to 15 and 3 channels, low is 6 and high and wholeTo are 15, so the
        // whole columns are values 9 to 14. When high equals low, wholeTo becomes low + channels
        // and that run is empty.
        const int low = (f.low[i] - f.lowest) * channels;
        const int high = (f.high[i] - f.lowest) * channels;
        across.narrow = across.narrow && f.high[i] - f.low[i] <= 2;
        const double middle = f.high[i] - f.low[i] == 2 ? std::ldexp(1.0, f.bits) : 0.0;
        across.spans.push_back({low, std::max(high, low + channels), high, static_cast<double>(f.lowWeight[i]),
                                static_cast<double>(f.highWeight[i]), middle, f.scale[i]});
    }
}

// Draws view rows [from, to) over the columns of `across`, which prepare() must have filled, from
// a plane that holds all the rows their footprints cover.
void AreaAverage::drawGeneral(Scratch& scratch, const PixelPlane& plane, const Across& across, const Footprints& ys, int from,
                              int to, const ViewRows& view) const
{
    const Footprints& xs = across.xs;
    const int channels = plane.channels;
    const int values = (xs.highest - xs.lowest + 1) * channels;
    const bool together = across.together;
#ifdef QON_ROWS_TOGETHER
    const bool avx2 = hasAvx2();
#endif
    const int rowsAtOnce = together ? lanes : 1;
    scratch.columns.resize(static_cast<std::size_t>(values) * static_cast<std::size_t>(rowsAtOnce));
    // One pixel more than there are columns: the running totals end with that of the whole row,
    // which a footprint lying on the last column alone reads.
    scratch.sums.resize(static_cast<std::size_t>(values + channels));
    if (together)
        scratch.runningSums.resize(static_cast<std::size_t>(values + channels) * lanes);
    std::int64_t* __restrict sums = scratch.sums.data();
    const std::uint32_t* columnsOfAll = scratch.columns.data();
    // Column totals start at xs.lowest but a plane row at column x0. With lowest 40, x0 32 and 3
    // channels, the first 24 values are skipped.
    const std::size_t offset = static_cast<std::size_t>(xs.lowest - plane.x0) * static_cast<std::size_t>(channels);
    for (int first = from; first < to;) {
        // The last rows, fewer than the lanes, go one at a time.
        const int count = together && to - first >= lanes ? lanes : 1;
        // Row k of the group fills its own stretch of totals, starting at k * values, so the
        // sideways step can read the rows side by side.
        for (int k = 0; k < count; ++k) {
            const auto y = static_cast<std::size_t>(first + k);
            std::uint32_t* __restrict columns =
                scratch.columns.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(values);
#ifdef QON_ROWS_TOGETHER
            if (avx2)
                sumDownTogether(plane, offset, ys.low[y], ys.high[y], ys.lowWeight[y], ys.highWeight[y], ys.bits, values, columns);
            else
#endif
                sumDown(plane, offset, ys.low[y], ys.high[y], ys.lowWeight[y], ys.highWeight[y], ys.bits, values,
                        scratch.wholeRows, columns);
        }
        // Footprint 0 of `across` belongs to view column across.first, so the pointers move there
        // and the averaging can count from 0.
        std::uint32_t* out[lanes];
        for (int k = 0; k < count; ++k)
            out[k] = view.row(first + k) + across.first;
        const double* rowScale = ys.scale.data() + first;
#ifdef QON_ROWS_TOGETHER
        std::uint32_t* transposed = scratch.runningSums.data();
        // Channels and narrowness are template arguments, so they are chosen once for a group of
        // rows and not for each pixel.
        if (count == lanes && channels == 3 && across.narrow)
            averageTogether<3, true>(columnsOfAll, transposed, values, across.spans, rowScale, xs.bits, out);
        else if (count == lanes && channels == 3)
            averageTogether<3, false>(columnsOfAll, transposed, values, across.spans, rowScale, xs.bits, out);
        else if (count == lanes && across.narrow)
            averageTogether<1, true>(columnsOfAll, transposed, values, across.spans, rowScale, xs.bits, out);
        else if (count == lanes)
            averageTogether<1, false>(columnsOfAll, transposed, values, across.spans, rowScale, xs.bits, out);
        else
#endif
        if (channels == 3)
            averageColumns<3>(columnsOfAll, sums, values, xs, *rowScale, out[0]);
        else
            averageColumns<1>(columnsOfAll, sums, values, xs, *rowScale, out[0]);
        first += count;
    }
}

// Rows above plan.squareRows get squares on the left and last_ for the columns beyond; the others
// take all_ at full width. With squareRows 10, a band of rows 8 to 11 draws 8 and 9 the first way,
// 10 and 11 the second.
void AreaAverage::drawBand(Scratch& scratch, const PixelPlane& plane, const Plan& plan, const Footprints& xs,
                           const Footprints& ys, int first, int end, const ViewRows& view) const
{
    const int width = static_cast<int>(xs.low.size());
    const int squaresTo = std::min(end, plan.squareRows);
    if (first < squaresTo) {
        const std::size_t values =
            static_cast<std::size_t>(plan.squareColumns) * static_cast<std::size_t>(plan.n * plane.channels);
        scratch.down.resize(values);
        scratch.sideways.resize(values);
        const std::size_t offset = static_cast<std::size_t>(xs.lowest - plane.x0) * static_cast<std::size_t>(plane.channels);
        for (int y = first; y < squaresTo; ++y)
            squaresRow(plane.row(ys.low[static_cast<std::size_t>(y)]) + offset, plane.stride, plane.channels, plan.n,
                       plan.squareColumns, scratch.down.data(), scratch.sideways.data(), view.row(y));
        if (plan.squareColumns < width)
            drawGeneral(scratch, plane, last_, ys, first, squaresTo, view);
    }
    if (std::max(first, plan.squareRows) < end)
        drawGeneral(scratch, plane, all_, ys, std::max(first, plan.squareRows), end, view);
}

void AreaAverage::draw(const Footprints& xs, const Footprints& ys, const PlaneRows& rows, QImage& view)
{
    const int width = static_cast<int>(xs.low.size());
    const int height = static_cast<int>(ys.low.size());
    // The band code below indexes the first footprint of each axis, so an empty axis must stop
    // here.
    if (width == 0 || height == 0)
        return;
    const WholeRun across = wholeRun(xs), down = wholeRun(ys);
    const bool squares = wholeSquares_ && across.n > 0 && across.n == down.n;
    // The view rows and columns drawn as squares; the rest (a last row or column cut by the
    // plane's end, or all) the general way.
    Plan plan;
    plan.squareRows = squares ? down.count : 0;
    plan.squareColumns = squares ? across.count : 0;
    plan.n = across.n;
    const int planeRows = ys.highest - ys.lowest + 1;
    // Rounded down to whole groups of lanes, but at least one group. With four lanes, 600 view
    // rows over 2400 plane rows give 64 * 600 / 2400 = 16 rows a band and 38 bands, the last one
    // shorter.
    const int band = std::max(1, planeRowsAtOnce * height / planeRows / lanes) * lanes;
    const int bands = (height + band - 1) / band;
    WorkerPool& pool = WorkerPool::shared();
    // One Scratch for each slot the pool can hand out, the caller's included. It must be sized
    // before the job runs, since growing it then would move the elements other threads are using.
    if (scratch_.size() < static_cast<std::size_t>(pool.threads()) + 1)
        scratch_.resize(static_cast<std::size_t>(pool.threads()) + 1);
    const auto bandRows = [&](int first, Scratch& scratch) {
        const int end = std::min(height, first + band);
        return rows(ys.low[static_cast<std::size_t>(first)], ys.high[static_cast<std::size_t>(end) - 1] + 1, scratch.storage);
    };
    // The first band tells how many values a pixel has, which the general path's columns need.
    const PixelPlane firstPlane = bandRows(0, scratch_[0]);
    if (plan.squareColumns < width && plan.squareRows > 0)
        prepare(last_, xs, plan.squareColumns, ys, firstPlane.channels);
    if (plan.squareRows < height)
        prepare(all_, xs, 0, ys, firstPlane.channels);

    const std::size_t planeValues = static_cast<std::size_t>(xs.highest - xs.lowest + 1) * static_cast<std::size_t>(planeRows)
        * static_cast<std::size_t>(firstPlane.channels);
    const std::size_t squarePixels = static_cast<std::size_t>(plan.squareRows) * static_cast<std::size_t>(plan.squareColumns);
    // Pixels drawn as squares add nothing beyond the plane values read. A 1024 x 512 grey plane
    // drawn all in squares counts 524288, which pays for two threads, so one helper; below 262144
    // the caller works alone.
    const std::size_t work =
        planeValues + (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) - squarePixels) * generalPixelWork;
    const int threads = threads_ > 0 ? threads_ : static_cast<int>(std::min(work / workPerThread, mostThreads));
    const int helpers = std::clamp(std::min(threads, bands) - 1, 0, pool.threads());

    const ViewRows out{view.bits(), static_cast<std::size_t>(view.bytesPerLine())};
    // Band 0 is already fetched into scratch_[0], so the counter starts at 1 and slot 0 draws that
    // band first, before its storage is reused for another. Each increment hands a band to one
    // thread, so a helper that joins late or not at all leaves no band undrawn.
    std::atomic<int> next{1};
    auto job = [&](int slot) {
        Scratch& scratch = scratch_[static_cast<std::size_t>(slot)];
        if (slot == 0)
            drawBand(scratch, firstPlane, plan, xs, ys, 0, std::min(height, band), out);
        for (int b = next++; b < bands; b = next++) {
            const int first = b * band;
            drawBand(scratch, bandRows(first, scratch), plan, xs, ys, first, std::min(height, first + band), out);
        }
    };
    // Returns only when every call has ended, which keeps the locals captured by reference alive
    // long enough.
    pool.run(helpers, job);
}

} // namespace qon
