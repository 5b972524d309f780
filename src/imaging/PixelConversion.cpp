/*
 * Converts a region of a camera frame into 8-bit or 16-bit grey or RGB samples. For 8 bits, frames
 * that already have the wanted form are passed on as a pointer into the image, and others are
 * converted into the caller's storage, so both must outlive the returned plane. The 16-bit result
 * owns its samples. Full-size Bayer conversion widens the region by a margin, names the mosaic as
 * seen from the widened corner, lets OpenCV reconstruct the colours and then cuts the margin off.
 * bayerCells() instead makes one pixel of each 2 x 2 cell, without OpenCV.
 */
#include "imaging/PixelConversion.h"

#include "imaging/PixelFormat.h"
#include "imaging/QonImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace qon {
namespace {

// The image's samples of one row as 16-bit values (little-endian containers).
const std::uint16_t* wideRow(const QonImage& image, int y)
{
    // Valid only for formats with two-byte samples; an index into the result then counts samples,
    // not bytes.
    return reinterpret_cast<const std::uint16_t*>(image.row(y));
}

// The mosaic seen from a pixel at odd or even coordinates: moving one pixel swaps the colours
// of the cell's columns (or rows).
Mosaic mosaicFrom(Mosaic atOrigin, int x, int y)
{
    // The red site's place in the 2 x 2 cell identifies the order.
    int redX = 0, redY = 0;
    switch (atOrigin) {
    case Mosaic::None:
    case Mosaic::RG:
        break;
    case Mosaic::GR:
        redX = 1;
        break;
    case Mosaic::GB:
        redY = 1;
        break;
    case Mosaic::BG:
        redX = redY = 1;
        break;
    }
    // An odd offset flips the red site's column or row. GR has red at (1, 0); seen from x = 1 this
    // becomes (0, 0), which is RG.
    redX ^= x & 1;
    redY ^= y & 1;
    return redY ? (redX ? Mosaic::BG : Mosaic::GB) : (redX ? Mosaic::GR : Mosaic::RG);
}

// OpenCV names a mosaic by the second row's second and third sites, not by the first cell.
int demosaicCode(Mosaic mosaic)
{
    switch (mosaic) {
    case Mosaic::None:
    // RG has the rows R G R and G B G; the second row's second and third sites are B and G, hence
    // BayerBG.
    case Mosaic::RG:
        return cv::COLOR_BayerBG2RGB;
    case Mosaic::GR:
        return cv::COLOR_BayerGB2RGB;
    case Mosaic::GB:
        return cv::COLOR_BayerGR2RGB;
    case Mosaic::BG:
        return cv::COLOR_BayerRG2RGB;
    }
    return cv::COLOR_BayerBG2RGB;
}

// A half-open rectangle: x1 and y1 lie just outside it, so columns 2 to 5 are 3 wide. bayerCells()
// uses it to count cells instead of pixels.
struct Region {
    int x0, y0, x1, y1;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};

// The region with a margin of one pixel where the frame has one: bilinear reconstruction reads
// the neighbours, and OpenCV only guesses them at the edges of what it is given.
Region withMargin(const QonImage& image, const Region& r)
{
    // Columns 5 to 10 become 4 to 11, but columns starting at 0 still start at 0. Callers must
    // therefore work out the margin by subtraction and not assume it is 1.
    return {std::max(0, r.x0 - 1), std::max(0, r.y0 - 1), std::min(image.ImageWidth(), r.x1 + 1),
            std::min(image.ImageHeight(), r.y1 + 1)};
}

// 16-bit samples of a region to 8 bits by their significant bits.
void narrowInto(const QonImage& image, const Region& r, int shift, std::uint8_t* out, std::size_t outStride)
{
    // The shift is the sample's bits less 8: a 12-bit 4095 >> 4 gives 255. The output advances by
    // its own stride, which may be longer than the row.
    for (int y = r.y0; y < r.y1; ++y, out += outStride) {
        const std::uint16_t* __restrict in = wideRow(image, y) + r.x0;
        // A byte pointer may alias anything, so __restrict promises the compiler that the buffers
        // do not overlap; the output must never lie in the image's own rows.
        std::uint8_t* __restrict o = out;
        for (int x = 0; x < r.width(); ++x)
            o[x] = static_cast<std::uint8_t>(in[x] >> shift);
    }
}

// Copies no pixels: `data` must already point at the region's top left sample, and the memory
// behind it must outlive the plane.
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

PixelPlane demosaicRegion(const QonImage& image, const PixelFormatFacts& f, const Region& r,
                          std::vector<std::uint8_t>& storage)
{
    const Region m = withMargin(image, r);
    cv::Mat mosaic;
    if (f.sampleBytes == 1) {
        // A header over the frame's own rows, without a copy. cv::Mat takes no const pointer,
        // hence the cast; the pixels are only read.
        mosaic = cv::Mat(m.height(), m.width(), CV_8UC1, const_cast<std::uint8_t*>(image.row(m.y0)) + m.x0,
                         image.stride());
    } else {
        mosaic.create(m.height(), m.width(), CV_8UC1);
        narrowInto(image, m, f.bits - 8, mosaic.data, mosaic.step);
    }
    cv::Mat rgb;
    // The order depends on the widened corner, not the requested one: for a region starting at x =
    // 4 the margin starts at 3, so an RG row begins with green.
    cv::cvtColor(mosaic, rgb, demosaicCode(mosaicFrom(f.mosaic, m.x0, m.y0)));
    const std::size_t rowBytes = static_cast<std::size_t>(r.width()) * 3;
    storage.resize(rowBytes * static_cast<std::size_t>(r.height()));
    // Copies just the requested pixels, skipping the margin row and 3 bytes of margin column where
    // they exist. The copy is also needed because `rgb` is released on return.
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(storage.data() + rowBytes * static_cast<std::size_t>(y),
                    rgb.ptr<std::uint8_t>(y + r.y0 - m.y0) + 3 * (r.x0 - m.x0), rowBytes);
    return planeOver(storage.data(), rowBytes, 3, r, image);
}

// The samples of the rows [y0, y1) shifted to the full 16-bit range, one row after another.
void widenInto(const QonImage& image, int y0, int y1, int shift, std::uint16_t* out)
{
    const int width = image.ImageWidth();
    for (int y = y0; y < y1; ++y, out += width) {
        // A 12-bit 4095 << 4 gives 65520. Rows are written without gaps, so the output must be
        // contiguous.
        const std::uint16_t* __restrict in = wideRow(image, y);
        std::uint16_t* __restrict o = out;
        for (int x = 0; x < width; ++x)
            o[x] = static_cast<std::uint16_t>(in[x] << shift);
    }
}

// The sample of a Bayer frame at (x, y), clamped to the frame, in 8 bits.
template <class Sample>
int sampleAt(const QonImage& image, int x, int y, int shift)
{
    // Matters for odd sizes: in a frame 5 wide, cell 2 covers columns 4 and 5, and 5 is read as 4.
    // Only the upper ends are clamped, so coordinates must not be negative.
    x = std::min(x, image.ImageWidth() - 1);
    y = std::min(y, image.ImageHeight() - 1);
    return reinterpret_cast<const Sample*>(image.row(y))[x] >> shift;
}

template <class Sample>
void cellsInto(const QonImage& image, const PixelFormatFacts& f, const Region& cells, std::uint8_t* out)
{
    const int shift = f.bits - 8;
    // Offsets in the cell of the red and blue sites; the greens are the other two.
    const int redX = f.mosaic == Mosaic::GR || f.mosaic == Mosaic::BG;
    const int redY = f.mosaic == Mosaic::GB || f.mosaic == Mosaic::BG;
    for (int cy = cells.y0; cy < cells.y1; ++cy) {
        for (int cx = cells.x0; cx < cells.x1; ++cx, out += 3) {
            const int x = 2 * cx, y = 2 * cy;
            const int red = sampleAt<Sample>(image, x + redX, y + redY, shift);
            // Blue lies diagonally opposite red. For GR, red is at (1, 0), blue at (0, 1) and the
            // greens at (0, 0) and (1, 1).
            const int blue = sampleAt<Sample>(image, x + 1 - redX, y + 1 - redY, shift);
            const int green = sampleAt<Sample>(image, x + 1 - redX, y + redY, shift)
                              + sampleAt<Sample>(image, x + redX, y + 1 - redY, shift);
            out[0] = static_cast<std::uint8_t>(red);
            // The mean of both greens, rounded up: 10 and 13 give 24 >> 1 = 12. Two values of 255
            // still give 255.
            out[1] = static_cast<std::uint8_t>((green + 1) >> 1);
            out[2] = static_cast<std::uint8_t>(blue);
        }
    }
}

} // namespace

// The region is not checked here and must lie within the frame. `storage` is left untouched when
// the plane points into the image.
PixelPlane eightBit(const QonImage& image, int x0, int y0, int x1, int y1, std::vector<std::uint8_t>& storage)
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
    return {};
}

PixelPlane bayerCells(const QonImage& image, int cx0, int cy0, int cx1, int cy1, std::vector<std::uint8_t>& storage)
{
    const Region cells{cx0, cy0, cx1, cy1};
    const PixelFormatFacts& f = facts(image.pixelFormat());
    // Sized before its address is taken; resizing it later could move the samples and leave the
    // plane dangling.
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
    // Sizes count cells, rounded up so that an odd last column or row gets its own: 5 pixels make
    // 3 cells.
    plane.fullWidth = (image.ImageWidth() + 1) / 2;
    plane.fullHeight = (image.ImageHeight() + 1) / 2;
    return plane;
}

WidePlane sixteenBit(const QonImage& image)
{
    return sixteenBit(image, 0, image.ImageHeight());
}

WidePlane sixteenBit(const QonImage& image, int y0, int y1)
{
    const PixelFormatFacts& f = facts(image.pixelFormat());
    const int shift = 16 - f.bits;
    const int width = image.ImageWidth();
    WidePlane out;
    // Formats whose files are not 16 bits deep get a default-constructed plane.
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
        widenInto(image, y0, y1, shift, out.samples.data());
        break;
    case ColourLayout::Bayer: {
        // The rows span the full width, so the margin only adds a row above and below. Rows 100 to
        // 200 are converted as 99 to 201, which lets a frame be converted in blocks without seams.
        const Region m = withMargin(image, {0, y0, width, y1});
        cv::Mat scaled(m.height(), width, CV_16UC1);
        widenInto(image, m.y0, m.y1, shift, scaled.ptr<std::uint16_t>(0));
        cv::Mat rgb;
        cv::cvtColor(scaled, rgb, demosaicCode(mosaicFrom(f.mosaic, 0, m.y0)));
        out.channels = 3;
        out.samples.resize(pixels * 3);
        const auto* first = rgb.ptr<std::uint16_t>(y0 - m.y0);
        // One copy takes all the rows, because a matrix that OpenCV allocates itself has no gaps
        // between them.
        std::copy(first, first + pixels * 3, out.samples.begin());
        break;
    }
    }
    return out;
}

} // namespace qon
