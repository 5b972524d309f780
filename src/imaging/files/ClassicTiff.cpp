/*
 * Produces the parts of a one-image TIFF file that do not depend on the pixel source: the header
 * and directory with the strip tables, and samples in little-endian order. The caller sends the
 * start first and then exactly the rows it announced, since the strip offsets are fixed by then.
 */
#include "imaging/files/ClassicTiff.h"

#include "imaging/controls/ControlError.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace qon {
namespace {

// Byte order mark, 42, and the offset of the one image file directory, which follows.
constexpr std::uint64_t fileHeaderBytes = 8;
constexpr std::uint64_t stripBytes = 64u << 10;

void addStrips(TiffDirectory& directory, std::uint64_t rowBytes, std::uint32_t rows, std::uint64_t pixelsAt)
{
    // Rows of 10000 bytes give 6 rows per strip, so 20 rows make 4 strips, the last of 2 rows. A
    // row longer than a strip gets one of its own. Both rowBytes and rows must be above zero: one
    // divides, the other is the clamp's upper bound.
    const auto stripRows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(stripBytes / rowBytes, 1, rows));
    const std::uint32_t strips = (rows + stripRows - 1) / stripRows;
    std::vector<std::uint64_t> offsets(strips);
    std::vector<std::uint32_t> byteCounts(strips);
    for (std::uint32_t i = 0; i < strips; ++i) {
        offsets[i] = pixelsAt + std::uint64_t{i} * stripRows * rowBytes;
        byteCounts[i] = static_cast<std::uint32_t>(std::min(stripRows, rows - i * stripRows) * rowBytes);
    }
    directory.addOffsets(273, std::move(offsets));  // StripOffsets
    directory.addLongs(278, {stripRows});           // RowsPerStrip
    directory.addLongs(279, std::move(byteCounts)); // StripByteCounts
}

} // namespace

void writeClassicTiffStart(TiffDirectory directory, std::uint64_t rowBytes, std::uint32_t rows, const ByteSink& sink)
{
    // The directory's size does not depend on the offsets it holds: the strips are placed
    // after it once it is known.
    addStrips(directory, rowBytes, rows, 0);
    const std::uint64_t pixelsAt = fileHeaderBytes + directory.size(false);
    // Tests the end of the pixels, so each strip offset also fits the format's 32 bits.
    if (pixelsAt + rowBytes * rows > std::numeric_limits<std::uint32_t>::max())
        throw ControlError("the image is too large for a TIFF file");
    addStrips(directory, rowBytes, rows, pixelsAt);

    std::vector<std::uint8_t> start{'I', 'I', 42, 0, static_cast<std::uint8_t>(fileHeaderBytes), 0, 0, 0};
    const std::vector<std::uint8_t> encoded = directory.encode(fileHeaderBytes, 0, false);
    start.insert(start.end(), encoded.begin(), encoded.end());
    sink(start.data(), start.size());
}

void writeLittleEndian(const std::uint8_t* samples, std::size_t bytes, int bits, const ByteSink& sink)
{
    // Single bytes have no order, and a little-endian machine already holds the file's: no copy is
    // made.
    if (std::endian::native == std::endian::little || bits == 8) {
        sink(samples, bytes);
        return;
    }
    // The samples are read-only and may be the frame's own, so the swap goes to a copy.
    std::vector<std::uint8_t> swapped(bytes);
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        swapped[i] = samples[i + 1];
        swapped[i + 1] = samples[i];
    }
    sink(swapped.data(), bytes);
}

} // namespace qon
