#include "imaging/files/TiffWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/convert/PixelConversion.h"
#include "imaging/core/QonImage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace qon {
namespace {

// Field types of TIFF 6.0.
constexpr std::uint16_t typeShort = 3;
constexpr std::uint16_t typeLong = 4;
constexpr std::uint16_t typeRational = 5;

// Byte order mark, 42, and the offset of the one image file directory, which follows.
constexpr std::uint32_t fileHeaderBytes = 8;
// Strips of about this size; readers hold one at a time.
constexpr std::uint64_t stripBytes = 64u << 10;

struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint32_t> values; // a rational as numerator, denominator

    std::uint32_t count() const
    {
        return static_cast<std::uint32_t>(type == typeRational ? values.size() / 2 : values.size());
    }
    std::size_t bytes() const { return values.size() * (type == typeShort ? 2 : 4); }
    // Values that do not fit the entry's 4 bytes follow the directory, each at an even offset.
    std::size_t outOfLineBytes() const { return bytes() > 4 ? (bytes() + 1) / 2 * 2 : 0; }
};

std::vector<std::uint32_t>& valuesOf(std::vector<Field>& fields, std::uint16_t tag)
{
    return std::find_if(fields.begin(), fields.end(), [tag](const Field& field) { return field.tag == tag; })->values;
}

std::size_t directoryBytes(const std::vector<Field>& fields)
{
    return 2 + 12 * fields.size() + 4;
}

std::uint64_t headerBytes(const std::vector<Field>& fields)
{
    std::uint64_t bytes = fileHeaderBytes + directoryBytes(fields);
    for (const Field& field : fields)
        bytes += field.outOfLineBytes();
    return bytes;
}

template <class T>
void put(std::vector<std::uint8_t>& out, T value)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

void putValues(std::vector<std::uint8_t>& out, const Field& field)
{
    for (std::uint32_t value : field.values) {
        if (field.type == typeShort)
            put(out, static_cast<std::uint16_t>(value));
        else
            put(out, value);
    }
}

// Header, directory and out-of-line values, in the machine's byte order.
std::vector<std::uint8_t> serialise(const std::vector<Field>& fields)
{
    std::vector<std::uint8_t> out;
    const char order = std::endian::native == std::endian::little ? 'I' : 'M';
    out.push_back(static_cast<std::uint8_t>(order));
    out.push_back(static_cast<std::uint8_t>(order));
    put<std::uint16_t>(out, 42);
    put<std::uint32_t>(out, fileHeaderBytes);

    put(out, static_cast<std::uint16_t>(fields.size()));
    auto outOfLine = static_cast<std::uint32_t>(fileHeaderBytes + directoryBytes(fields));
    for (const Field& field : fields) {
        put(out, field.tag);
        put(out, field.type);
        put(out, field.count());
        if (field.outOfLineBytes() > 0) {
            put(out, outOfLine);
            outOfLine += static_cast<std::uint32_t>(field.outOfLineBytes());
        } else {
            // Values fit the entry, left-justified.
            putValues(out, field);
            out.resize(out.size() + 4 - field.bytes(), 0);
        }
    }
    put<std::uint32_t>(out, 0); // no further directory
    for (const Field& field : fields) {
        if (field.outOfLineBytes() == 0)
            continue;
        putValues(out, field);
        out.resize(out.size() + field.outOfLineBytes() - field.bytes(), 0);
    }
    return out;
}

} // namespace

void writeTiff(const QonImage& image, const ByteSink& sink)
{
    if (image.isEmpty() || !image.data())
        throw ControlError("the image has no pixels yet");
    const auto width = static_cast<std::uint32_t>(image.ImageWidth());
    const auto height = static_cast<std::uint32_t>(image.ImageHeight());
    const auto channels = static_cast<std::uint32_t>(shownChannels(image.pixelFormat()));
    const auto bits = static_cast<std::uint32_t>(facts(image.pixelFormat()).fileBits);
    const std::uint64_t rowBytes = std::uint64_t{width} * channels * bits / 8;
    const auto stripRows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(stripBytes / rowBytes, 1, height));
    const std::uint32_t strips = (height + stripRows - 1) / stripRows;

    std::vector<Field> fields{
        {256, typeLong, {width}},                                    // ImageWidth
        {257, typeLong, {height}},                                   // ImageLength
        {258, typeShort, std::vector<std::uint32_t>(channels, bits)}, // BitsPerSample
        {259, typeShort, {1}},                                       // Compression: none
        {262, typeShort, {channels == 1 ? 1u : 2u}},                 // BlackIsZero or RGB
        {273, typeLong, std::vector<std::uint32_t>(strips)},         // StripOffsets, below
        {277, typeShort, {channels}},                                // SamplesPerPixel
        {278, typeLong, {stripRows}},                                // RowsPerStrip
        {279, typeLong, std::vector<std::uint32_t>(strips)},         // StripByteCounts, below
        {282, typeRational, {72, 1}},                                // XResolution
        {283, typeRational, {72, 1}},                                // YResolution
        {284, typeShort, {1}},                                       // PlanarConfiguration: chunky
        {296, typeShort, {2}},                                       // ResolutionUnit: inch
    };
    const std::uint64_t pixelsAt = headerBytes(fields);
    if (pixelsAt + rowBytes * height > std::numeric_limits<std::uint32_t>::max())
        throw ControlError("the image is too large for a TIFF file");
    std::vector<std::uint32_t>& offsets = valuesOf(fields, 273);
    std::vector<std::uint32_t>& byteCounts = valuesOf(fields, 279);
    for (std::uint32_t i = 0; i < strips; ++i) {
        const std::uint32_t rows = std::min(stripRows, height - i * stripRows);
        offsets[i] = static_cast<std::uint32_t>(pixelsAt + std::uint64_t{i} * stripRows * rowBytes);
        byteCounts[i] = static_cast<std::uint32_t>(rows * rowBytes);
    }
    const std::vector<std::uint8_t> header = serialise(fields);
    sink(header.data(), header.size());

    const int rows = image.ImageHeight();
    const int blockRows = rowsPerBlock(rowBytes, rows);
    std::vector<std::uint8_t> converted;
    for (int y0 = 0; y0 < rows; y0 += blockRows) {
        const int y1 = std::min(rows, y0 + blockRows);
        if (bits == 16) {
            const WidePlane wide = sixteenBit(image, y0, y1);
            sink(reinterpret_cast<const std::uint8_t*>(wide.samples.data()), wide.samples.size() * 2);
        } else {
            // Whole rows of a plane lie one after another: the image has no row padding, and
            // neither has a conversion.
            const PixelPlane plane = eightBit(image, 0, y0, image.ImageWidth(), y1, converted);
            sink(plane.row(y0), plane.stride * static_cast<std::size_t>(y1 - y0));
        }
    }
}

} // namespace qon
