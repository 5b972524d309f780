#include "imaging/convert/PixelConversion.h"

#include "imaging/core/QonImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace qon {
namespace {

// The image's samples of one row, 8-bit or 16-bit (little-endian containers).
template <class Sample>
const Sample* sampleRow(const QonImage& image, int y)
{
    return reinterpret_cast<const Sample*>(image.row(y));
}

// A sample in 8 bits by its significant bits; one above the format's range as the brightest.
inline std::uint8_t narrow(int value, int shift)
{
    return static_cast<std::uint8_t>(std::min(value >> shift, 255));
}

// The mosaic seen from a pixel at odd or even coordinates: moving one pixel swaps the colours
// of the cell's columns (or rows).
Mosaic mosaicFrom(Mosaic atOrigin, int x, int y)
{
    const MosaicSite red = redSite(atOrigin);
    const int redX = red.x ^ (x & 1);
    const int redY = red.y ^ (y & 1);
    return redY ? (redX ? Mosaic::BG : Mosaic::GB) : (redX ? Mosaic::GR : Mosaic::RG);
}

// OpenCV names a mosaic by the second row's second and third sites, not by the first cell.
int demosaicCode(Mosaic mosaic)
{
    switch (mosaic) {
    case Mosaic::None:
    case Mosaic::RG:
        return cv::COLOR_BayerBG2RGB;
    case Mosaic::GR:
        return cv::COLOR_BayerGB2RGB;
    case Mosaic::GB:
        return cv::COLOR_BayerGR2RGB;
    case Mosaic::BG:
        return cv::COLOR_BayerRG2RGB;
    }
    outsideEnumeration();
}

struct Region {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// The mosaic a region is reconstructed from, along one axis: the region and a margin of one
// pixel where the frame has one, since bilinear reconstruction reads the neighbours and OpenCV
// only guesses them at the edges of what it is given; and at least three pixels where the frame
// has them, since OpenCV reconstructs nothing from fewer.
void widenForMosaic(int& from, int& to, int length)
{
    from = std::max(0, from - 1);
    to = std::min(length, to + 1);
    if (to - from < 3) {
        if (from == 0)
            to = std::min(length, 3);
        else
            from = std::max(0, to - 3);
    }
}

Region mosaicWindow(const QonImage& image, Region r)
{
    widenForMosaic(r.x0, r.x1, image.ImageWidth());
    widenForMosaic(r.y0, r.y1, image.ImageHeight());
    return r;
}

// The image's samples over a region as an OpenCV matrix, without a copy; one sample a pixel.
cv::Mat samplesOver(const QonImage& image, const PixelFormatFacts& f, const Region& r)
{
    auto* first = const_cast<std::uint8_t*>(image.row(r.y0)) + static_cast<std::size_t>(r.x0) * f.sampleBytes;
    return cv::Mat(r.height(), r.width(), f.sampleBytes == 1 ? CV_8UC1 : CV_16UC1, first, image.stride());
}

// R, G, B of a mosaic whose top-left site has the order `phase`, into `rgb` (kept when it has
// the right size and type). A frame fewer than three sites wide or high, from which OpenCV
// reconstructs nothing, is mirrored about its edge sites first, which keeps the colours' order.
void demosaic(const cv::Mat& mosaic, Mosaic phase, cv::Mat& rgb)
{
    if (mosaic.empty())
        return;
    if (mosaic.rows >= 3 && mosaic.cols >= 3) {
        cv::cvtColor(mosaic, rgb, demosaicCode(phase));
        return;
    }
    cv::Mat padded;
    cv::Mat whole;
    cv::copyMakeBorder(mosaic, padded, 1, 1, 1, 1, cv::BORDER_REFLECT_101);
    cv::cvtColor(padded, whole, demosaicCode(mosaicFrom(phase, 1, 1)));
    whole(cv::Rect(1, 1, mosaic.cols, mosaic.rows)).copyTo(rgb);
}

// 16-bit samples of a region to 8 bits.
void narrowInto(const QonImage& image, const Region& r, int shift, std::uint8_t* out, std::size_t outStride)
{
    for (int y = r.y0; y < r.y1; ++y, out += outStride) {
        const std::uint16_t* __restrict in = sampleRow<std::uint16_t>(image, y) + r.x0;
        std::uint8_t* __restrict o = out;
        for (int x = 0; x < r.width(); ++x)
            o[x] = narrow(in[x], shift);
    }
}

PixelPlane planeOver(const std::uint8_t* data, std::size_t stride, int channels, const Region& r, const QonImage& image)
{
    PixelPlane plane;
    plane.data = data;
    plane.stride = stride;
    plane.channels = channels;
    plane.x0 = r.x0;
    plane.y0 = r.y0;
    plane.width = r.width();
    plane.height = r.height();
    plane.fullWidth = image.ImageWidth();
    plane.fullHeight = image.ImageHeight();
    return plane;
}

// A mosaic's region with the view balance applied to its samples before reconstruction, at 16
// bits, so that a gain does not magnify the steps of 8-bit samples.
PixelPlane balancedDemosaicRegion(const QonImage& image, const PixelFormatFacts& f, const Region& r,
                                  std::vector<std::uint8_t>& storage)
{
    const Region w = mosaicWindow(image, r);
    const ViewBalance& b = image.viewBalance();
    const double gains[3] = {b.red, b.green, b.blue};
    const int top = (1 << f.bits) - 1;
    const double scale = 65535.0 / top;
    cv::Mat wide(w.height(), w.width(), CV_16UC1);
    for (int y = w.y0; y < w.y1; ++y) {
        auto* out = wide.ptr<std::uint16_t>(y - w.y0);
        for (int x = w.x0; x < w.x1; ++x) {
            const int v = f.sampleBytes == 1 ? sampleRow<std::uint8_t>(image, y)[x] : sampleRow<std::uint16_t>(image, y)[x];
            const double gained = std::min(v, top) * scale * gains[mosaicChannelAt(f.mosaic, x, y)];
            out[x - w.x0] = static_cast<std::uint16_t>(std::min(65535.0, std::round(gained)));
        }
    }
    cv::Mat rgbWide;
    demosaic(wide, mosaicFrom(f.mosaic, w.x0, w.y0), rgbWide);
    storage.resize(static_cast<std::size_t>(w.width()) * static_cast<std::size_t>(w.height()) * 3);
    cv::Mat rgb(w.height(), w.width(), CV_8UC3, storage.data());
    rgbWide.convertTo(rgb, CV_8UC3, 255.0 / 65535.0);
    return planeOver(rgb.ptr<std::uint8_t>(r.y0 - w.y0) + 3 * (r.x0 - w.x0), rgb.step, 3, r, image);
}

PixelPlane demosaicRegion(const QonImage& image, const PixelFormatFacts& f, const Region& r,
                          std::vector<std::uint8_t>& storage)
{
    if (!image.viewBalance().isNeutral())
        return balancedDemosaicRegion(image, f, r, storage);
    const Region w = mosaicWindow(image, r);
    const std::size_t pixels = static_cast<std::size_t>(w.width()) * static_cast<std::size_t>(w.height());
    // The window's R, G, B, then for 16-bit samples its mosaic in 8 bits.
    storage.resize(pixels * (f.sampleBytes == 1 ? 3 : 4));
    cv::Mat rgb(w.height(), w.width(), CV_8UC3, storage.data());
    cv::Mat mosaic;
    if (f.sampleBytes == 1) {
        mosaic = samplesOver(image, f, w);
    } else {
        mosaic = cv::Mat(w.height(), w.width(), CV_8UC1, storage.data() + 3 * pixels);
        narrowInto(image, w, f.bits - 8, mosaic.data, mosaic.step);
    }
    demosaic(mosaic, mosaicFrom(f.mosaic, w.x0, w.y0), rgb);
    return planeOver(rgb.ptr<std::uint8_t>(r.y0 - w.y0) + 3 * (r.x0 - w.x0), rgb.step, 3, r, image);
}

std::vector<int> consecutive(int from, int to)
{
    std::vector<int> indices(static_cast<std::size_t>(std::max(0, to - from)));
    std::iota(indices.begin(), indices.end(), from);
    return indices;
}

// A sample in 8 bits, with nothing to do for 8-bit ones.
template <class Sample>
inline int eightBitValue(Sample sample, int shift)
{
    if constexpr (sizeof(Sample) == 1)
        return sample;
    else
        return narrow(sample, shift);
}

// For each cell column (or row), the frame column (row) of its red site and of its blue site;
// the greens lie where the red's row meets the blue's column and the other way round. A cell
// cut by the frame's edge lacks a site and takes it from the cell before, two pixels back.
struct CellSites {
    std::vector<int> red, blue;
};

int siteWithin(int x, int length)
{
    return x < length ? x : std::max(x - 2, 0);
}

CellSites cellSites(const std::vector<int>& cells, int redOffset, int length)
{
    CellSites sites;
    sites.red.reserve(cells.size());
    sites.blue.reserve(cells.size());
    for (const int c : cells) {
        sites.red.push_back(siteWithin(2 * c + redOffset, length));
        sites.blue.push_back(siteWithin(2 * c + 1 - redOffset, length));
    }
    return sites;
}

// The cells of a region as R, G, B, one after another. The greens are averaged in 8 bits, so a
// deep frame looks exactly like the 8-bit frame of its significant bits.
template <class Sample>
void cellsInto(const QonImage& image, const PixelFormatFacts& f, const Region& cells, std::uint8_t* __restrict out)
{
    const int shift = f.bits - 8;
    const MosaicSite red = redSite(f.mosaic);
    const CellSites xs = cellSites(consecutive(cells.x0, cells.x1), red.x, image.ImageWidth());
    const CellSites ys = cellSites(consecutive(cells.y0, cells.y1), red.y, image.ImageHeight());
    // The cells whose sites all lie inside the frame, read without the tables.
    const auto inside = static_cast<std::size_t>(std::clamp(image.ImageWidth() / 2 - cells.x0, 0, cells.width()));
    const int redInPair = red.x, blueInPair = 1 - red.x;
    for (std::size_t j = 0; j < ys.red.size(); ++j) {
        const Sample* __restrict redRow = sampleRow<Sample>(image, ys.red[j]);
        const Sample* __restrict blueRow = sampleRow<Sample>(image, ys.blue[j]);
        const Sample* __restrict redPair = redRow + 2 * static_cast<std::size_t>(cells.x0);
        const Sample* __restrict bluePair = blueRow + 2 * static_cast<std::size_t>(cells.x0);
        for (std::size_t i = 0; i < inside; ++i, out += 3) {
            out[0] = static_cast<std::uint8_t>(eightBitValue(redPair[2 * i + redInPair], shift));
            out[1] = static_cast<std::uint8_t>(
                (eightBitValue(redPair[2 * i + blueInPair], shift) + eightBitValue(bluePair[2 * i + redInPair], shift) + 1) >> 1);
            out[2] = static_cast<std::uint8_t>(eightBitValue(bluePair[2 * i + blueInPair], shift));
        }
        for (std::size_t i = inside; i < xs.red.size(); ++i, out += 3) {
            const int redX = xs.red[i];
            const int blueX = xs.blue[i];
            out[0] = static_cast<std::uint8_t>(eightBitValue(redRow[redX], shift));
            out[1] = static_cast<std::uint8_t>(
                (eightBitValue(redRow[blueX], shift) + eightBitValue(blueRow[redX], shift) + 1) >> 1);
            out[2] = static_cast<std::uint8_t>(eightBitValue(blueRow[blueX], shift));
        }
    }
}

// Samples [from, from + count) of a row of `Sample`s, widened.
template <class Sample>
void assignSamples(std::vector<std::uint16_t>& out, const std::uint8_t* row, std::size_t from, std::size_t count)
{
    const Sample* first = reinterpret_cast<const Sample*>(row) + from;
    out.assign(first, first + count);
}

void assignSamples(std::vector<std::uint16_t>& out, int sampleBytes, const std::uint8_t* row, std::size_t from,
                   std::size_t count)
{
    if (sampleBytes == 1)
        assignSamples<std::uint8_t>(out, row, from, count);
    else
        assignSamples<std::uint16_t>(out, row, from, count);
}

// R, G, B of an 8-bit plane scaled by the image's view balance, clipped at 255: in place when the
// plane is the conversion's own, else copied into `storage` (the image's pixels stay as they are).
PixelPlane balanced(const PixelPlane& plane, const ViewBalance& balance, std::vector<std::uint8_t>& storage)
{
    if (plane.channels != 3 || balance.isNeutral())
        return plane;
    std::array<std::array<std::uint8_t, 256>, 3> scale{};
    const double gains[3] = {balance.red, balance.green, balance.blue};
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v)
            scale[c][v] = static_cast<std::uint8_t>(std::clamp(std::lround(v * gains[c]), 0L, 255L));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(plane.width) * 3;
    const bool own = !storage.empty() && plane.data >= storage.data() && plane.data < storage.data() + storage.size();
    PixelPlane out = plane;
    if (!own) {
        storage.resize(rowBytes * static_cast<std::size_t>(plane.height));
        out.data = storage.data();
        out.stride = rowBytes;
    }
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t* __restrict in = plane.data + plane.stride * static_cast<std::size_t>(y);
        auto* o = const_cast<std::uint8_t*>(out.data) + out.stride * static_cast<std::size_t>(y);
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            o[i] = scale[0][in[i]];
            o[i + 1] = scale[1][in[i + 1]];
            o[i + 2] = scale[2][in[i + 2]];
        }
    }
    return out;
}

// A mosaic comes balanced already (demosaicRegion); grey has no balance.
PixelPlane eightBitOf(const QonImage& image, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& storage)
{
    const Region r{x0, y0, x1, y1};
    const PixelFormatFacts& f = facts(image.pixelFormat());
    switch (f.layout) {
    case ColourLayout::Mono:
        if (f.sampleBytes == 1)
            return planeOver(image.row(y0) + x0, image.stride(), 1, r, image);
        storage.resize(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
        narrowInto(image, r, f.bits - 8, storage.data(), static_cast<std::size_t>(r.width()));
        return planeOver(storage.data(), static_cast<std::size_t>(r.width()), 1, r, image);
    case ColourLayout::Bayer:
        return demosaicRegion(image, f, r, storage);
    case ColourLayout::Rgb:
        return planeOver(image.row(y0) + 3 * static_cast<std::size_t>(x0), image.stride(), 3, r, image);
    }
    outsideEnumeration();
}

PixelPlane unbalancedCells(const QonImage& image, int cx0, int cy0, int cx1, int cy1, std::vector<std::uint8_t>& storage)
{
    const Region cells{cx0, cy0, cx1, cy1};
    const PixelFormatFacts& f = facts(image.pixelFormat());
    storage.resize(static_cast<std::size_t>(cells.width()) * static_cast<std::size_t>(cells.height()) * 3);
    if (f.sampleBytes == 1)
        cellsInto<std::uint8_t>(image, f, cells, storage.data());
    else
        cellsInto<std::uint16_t>(image, f, cells, storage.data());
    PixelPlane plane;
    plane.data = storage.data();
    plane.stride = static_cast<std::size_t>(cells.width()) * 3;
    plane.channels = 3;
    plane.x0 = cx0;
    plane.y0 = cy0;
    plane.width = cells.width();
    plane.height = cells.height();
    plane.fullWidth = (image.ImageWidth() + 1) / 2;
    plane.fullHeight = (image.ImageHeight() + 1) / 2;
    return plane;
}

} // namespace

PixelPlane eightBit(const QonImage& image, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& storage)
{
    const PixelPlane plane = eightBitOf(image, x0, y0, x1, y1, storage);
    return facts(image.pixelFormat()).layout == ColourLayout::Rgb ? balanced(plane, image.viewBalance(), storage) : plane;
}

PixelPlane bayerCells(const QonImage& image, int cx0, int cy0, int cx1, int cy1, std::vector<std::uint8_t>& storage)
{
    return balanced(unbalancedCells(image, cx0, cy0, cx1, cy1, storage), image.viewBalance(), storage);
}

void balance(FullDepthRow& row, const ViewBalance& gains)
{
    if (row.channels != 3 || gains.isNeutral())
        return;
    const double scale[3] = {gains.red, gains.green, gains.blue};
    for (std::size_t i = 0; i < row.samples.size(); ++i) {
        const long v = std::lround(std::min<int>(row.samples[i], row.maxValue) * scale[i % 3]);
        row.samples[i] = static_cast<std::uint16_t>(std::clamp<long>(v, 0, row.maxValue));
    }
}

int averagingLevel(PixelFormat format)
{
    switch (facts(format).layout) {
    case ColourLayout::Mono:
    case ColourLayout::Rgb:
        return 0;
    case ColourLayout::Bayer:
        return 1;
    }
    outsideEnumeration();
}

PixelPlane averagingPlane(const QonImage& image, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& storage)
{
    return averagingLevel(image.pixelFormat()) == 0 ? eightBit(image, x0, y0, x1, y1, storage)
                                                    : bayerCells(image, x0, y0, x1, y1, storage);
}

FullDepthRow fullDepthRow(const QonImage& image, int y, int x0, int x1)
{
    const PixelFormatFacts& f = facts(image.pixelFormat());
    FullDepthRow out;
    out.x0 = x0;
    out.maxValue = (1 << f.bits) - 1;
    const auto count = static_cast<std::size_t>(std::max(0, x1 - x0));
    switch (f.layout) {
    case ColourLayout::Mono:
    case ColourLayout::Rgb:
        out.channels = samplesPerPixel(image.pixelFormat());
        assignSamples(out.samples, f.sampleBytes, image.row(y), static_cast<std::size_t>(x0) * out.channels,
                      count * out.channels);
        break;
    case ColourLayout::Bayer: {
        out.channels = 3;
        const Region r{x0, y, x1, y + 1};
        const Region w = mosaicWindow(image, r);
        cv::Mat rgb;
        demosaic(samplesOver(image, f, w), mosaicFrom(f.mosaic, w.x0, w.y0), rgb);
        assignSamples(out.samples, f.sampleBytes, rgb.ptr<std::uint8_t>(r.y0 - w.y0),
                      3 * static_cast<std::size_t>(r.x0 - w.x0), 3 * count);
        break;
    }
    }
    return out;
}

// The samples of the rows [y0, y1) shifted to the full 16-bit range, one row after another. A
// sample above the format's range is the brightest, not wrapped by the shift.
void widenInto(const QonImage& image, const PixelFormatFacts& f, int y0, int y1, std::uint16_t* out)
{
    const int shift = 16 - f.bits;
    const int top = (1 << f.bits) - 1;
    const int width = image.ImageWidth();
    for (int y = y0; y < y1; ++y, out += width) {
        const std::uint16_t* __restrict in = sampleRow<std::uint16_t>(image, y);
        std::uint16_t* __restrict o = out;
        for (int x = 0; x < width; ++x)
            o[x] = static_cast<std::uint16_t>(std::min<int>(in[x], top) << shift);
    }
}

WidePlane sixteenBit(const QonImage& image)
{
    return sixteenBit(image, 0, image.ImageHeight());
}

WidePlane sixteenBit(const QonImage& image, int y0, int y1)
{
    const PixelFormatFacts& f = facts(image.pixelFormat());
    const int width = image.ImageWidth();
    WidePlane out;
    if (f.fileBits != 16)
        return out;
    out.width = width;
    out.height = y1 - y0;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(out.height);
    switch (f.layout) {
    case ColourLayout::Mono:
    case ColourLayout::Rgb: // 8 bits: never wide
        out.channels = 1;
        out.samples.resize(pixels);
        widenInto(image, f, y0, y1, out.samples.data());
        break;
    case ColourLayout::Bayer: {
        // The rows with the neighbours their colours are reconstructed from.
        const Region w = mosaicWindow(image, {0, y0, width, y1});
        cv::Mat scaled(w.height(), width, CV_16UC1);
        widenInto(image, f, w.y0, w.y1, scaled.ptr<std::uint16_t>(0));
        cv::Mat rgb;
        demosaic(scaled, mosaicFrom(f.mosaic, 0, w.y0), rgb);
        out.channels = 3;
        out.samples.resize(pixels * 3);
        for (int y = y0; y < y1; ++y) {
            const auto* row = rgb.ptr<std::uint16_t>(y - w.y0);
            std::copy(row, row + 3 * static_cast<std::size_t>(width),
                      out.samples.begin() + static_cast<std::ptrdiff_t>(3 * static_cast<std::size_t>(width) * (y - y0)));
        }
        break;
    }
    }
    return out;
}

} // namespace qon
