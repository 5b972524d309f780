/*
 * Turns a frame into an uncompressed Windows bitmap and hands it to a sink in file order.
 * bmpLayout checks the frame and derives the sizes the other functions rely on; bmpHeaders
 * serialises them, and writeBmp sends those headers followed by the pixels. The pixels go from the
 * image's last row up, a block at a time: each block is converted to 8 bits, then copied row by
 * row into one reused, padded buffer.
 */
#include "imaging/files/BmpWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qon {
namespace {

constexpr std::uint32_t fileHeaderBytes = 14;
constexpr std::uint32_t infoHeaderBytes = 40;
constexpr std::uint32_t greyPaletteBytes = 256 * 4;
// 72 dots per inch, what viewers assume when no resolution is known.
constexpr std::int32_t pixelsPerMetre = 2835;

// Writes byte by byte, so the file is little-endian on any machine, and moves the caller's pointer
// on. Nothing checks the end of the buffer: it must be sized beforehand.
void put16(std::uint8_t*& out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out += 2;
}

void put32(std::uint8_t*& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    out += 4;
}

// Grey frames get the palette.
bool isGrey(const QonImage& image)
{
    return shownChannels(image.pixelFormat()) == 1;
}

// One row of the 8-bit plane in file order: the padding stays zero from the buffer's
// initialisation.
void copyRow(const PixelPlane& plane, int y, std::uint8_t* out)
{
    const std::uint8_t* in = plane.row(y);
    if (plane.channels == 1) {
        std::memcpy(out, in, static_cast<std::size_t>(plane.width));
        return;
    }
    // The plane holds R, G, B and the file wants B, G, R, so the outer two samples change places.
    for (int x = 0; x < plane.width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

} // namespace

BmpLayout bmpLayout(const QonImage& image)
{
    if (image.isEmpty() || !image.data())
        throw ControlError("the image has no pixels yet");
    // Sizes are computed in 64 bits, so the limit below sees the true size before the values are
    // narrowed to 32.
    const auto channels = static_cast<std::uint64_t>(shownChannels(image.pixelFormat()));
    // Rounds up to a multiple of 4: 5 colour pixels are 15 bytes and give 16, 5 grey ones give 8.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(image.ImageWidth()) * channels + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(image.ImageHeight());
    // 54 bytes for colour, 1078 for grey with its palette.
    const std::uint64_t offBits = fileHeaderBytes + infoHeaderBytes + (isGrey(image) ? greyPaletteBytes : 0);
    const std::uint64_t fileBytes = offBits + pixelBytes;
    if (fileBytes > std::numeric_limits<std::uint32_t>::max())
        throw ControlError("the image is too large for a BMP file");
    return {static_cast<std::uint32_t>(rowBytes), static_cast<std::uint32_t>(pixelBytes),
            static_cast<std::uint32_t>(offBits), static_cast<std::uint32_t>(fileBytes)};
}

std::vector<std::uint8_t> bmpHeaders(const QonImage& image)
{
    const BmpLayout layout = bmpLayout(image);
    // Exactly as long as the fields written below, so a field added there needs its bytes counted
    // in offBits.
    std::vector<std::uint8_t> bytes(layout.offBits, 0);
    std::uint8_t* out = bytes.data();
    // BITMAPFILEHEADER
    *out++ = 'B';
    *out++ = 'M';
    put32(out, layout.fileBytes);
    put32(out, 0); // two reserved words
    put32(out, layout.offBits);
    // BITMAPINFOHEADER; a positive height means bottom-up rows.
    put32(out, infoHeaderBytes);
    put32(out, static_cast<std::uint32_t>(image.ImageWidth()));
    put32(out, static_cast<std::uint32_t>(image.ImageHeight()));
    put16(out, 1);
    put16(out, isGrey(image) ? 8 : 24);
    put32(out, 0); // BI_RGB
    put32(out, layout.pixelBytes);
    put32(out, static_cast<std::uint32_t>(pixelsPerMetre));
    put32(out, static_cast<std::uint32_t>(pixelsPerMetre));
    // Palette entries used; a 24-bit file has none.
    put32(out, isGrey(image) ? 256 : 0);
    put32(out, 0);
    if (isGrey(image)) {
        for (int i = 0; i < 256; ++i) {
            // Entry i is grey level i, so a sample's value is its own palette index. The fourth
            // byte is reserved.
            const auto grey = static_cast<std::uint8_t>(i);
            *out++ = grey;
            *out++ = grey;
            *out++ = grey;
            *out++ = 0;
        }
    }
    return bytes;
}

void writeBmp(const QonImage& image, const ByteSink& sink)
{
    // Throws before the sink has received anything, so a refused image produces no output.
    const BmpLayout layout = bmpLayout(image);
    const std::vector<std::uint8_t> headers = bmpHeaders(image);
    sink(headers.data(), headers.size());

    const int width = image.ImageWidth();
    const int height = image.ImageHeight();
    const int blockRows = rowsPerBlock(layout.rowBytes, height);
    // Rows start at the same offsets in each block, so reuse never puts pixels where padding
    // belongs.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(blockRows) * layout.rowBytes, 0);
    std::vector<std::uint8_t> converted;
    // The file's first row is the image's last.
    for (int y1 = height; y1 > 0; y1 -= blockRows) {
        // With 10 rows and blocks of 4, the passes take rows 6 to 9, 2 to 5, then 0 and 1.
        const int y0 = std::max(0, y1 - blockRows);
        const PixelPlane plane = eightBit(image, 0, y0, width, y1, converted);
        std::size_t filled = 0;
        // Rows are addressed by their number in the image, not in the block; filled ends as the
        // bytes to send, fewer for a short last block.
        for (int y = y1 - 1; y >= y0; --y, filled += layout.rowBytes)
            copyRow(plane, y, block.data() + filled);
        sink(block.data(), filled);
    }
}

} // namespace qon
