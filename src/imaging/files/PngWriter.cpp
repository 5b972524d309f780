/*
 * Encodes a frame as a PNG and pushes the bytes front to back into a sink, so nothing is revisited
 * once sent. writePng sends the signature, the header and the descriptive chunks, then filters the
 * pixel rows a block at a time and feeds them to an IdatStream. That stream keeps one deflate
 * state and one output buffer across the blocks, cutting its output into chunks wherever the
 * buffer fills. It must be finished before the closing chunk is written. Every chunk passes
 * through writeChunk, which adds the length and the CRC.
 */
#include "imaging/files/PngWriter.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/FullDepthRows.h"
#include "imaging/files/TiffDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace qon {
namespace {

constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 72 dots per inch.
constexpr std::uint32_t pixelsPerMetre = 2835;
// Compressed bytes gathered before they go out as one IDAT chunk.
constexpr std::size_t idatBytes = 256u << 10;

// Most significant byte first, as PNG stores its integers: 2835 (0x0B13) becomes 00 00 0B 13.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Length, type, data and the CRC of type and data.
void writeChunk(const ByteSink& sink, const char (&type)[5], const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> head;
    // The length counts the data alone, without the type or the CRC.
    put32(head, static_cast<std::uint32_t>(size));
    // The array has a fifth element, the string's terminator, which must stay out of the file.
    head.insert(head.end(), type, type + 4);
    // The CRC of the type is the starting value for the data's, giving the same result as one pass
    // over both without copying them together.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // (Given no data, zlib would return its initial value instead.)
    if (size > 0)
        crc = crc32_z(crc, data, size);
    std::vector<std::uint8_t> tail;
    put32(tail, static_cast<std::uint32_t>(crc));
    sink(head.data(), head.size());
    if (size > 0)
        sink(data, size);
    // A chunk reaches the sink in two or three calls, so the sink has to append them in order.
    sink(tail.data(), tail.size());
}

void writeChunk(const ByteSink& sink, const char (&type)[5], const std::vector<std::uint8_t>& data)
{
    writeChunk(sink, type, data.data(), data.size());
}

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// tEXt holds Latin-1; text beyond ASCII (a camera's name in UTF-8) goes into an uncompressed
// iTXt, whose text is UTF-8.
void writeText(const ByteSink& sink, const std::string& key, const std::string& value)
{
    std::vector<std::uint8_t> data(key.begin(), key.end());
    // The zero byte ends the keyword; the value gets none, since the chunk's length ends it.
    data.push_back(0);
    // ASCII bytes mean the same in Latin-1 and UTF-8, so such a value can go out unchanged as
    // tEXt.
    if (isAscii(value)) {
        data.insert(data.end(), value.begin(), value.end());
        writeChunk(sink, "tEXt", data);
        return;
    }
    // No compression, no language tag, no translated keyword.
    data.insert(data.end(), {0, 0, 0, 0});
    data.insert(data.end(), value.begin(), value.end());
    writeChunk(sink, "iTXt", data);
}

void writeTime(const ByteSink& sink, std::chrono::system_clock::time_point at)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    // gmtime_r fills the caller's struct; gmtime would use a static one shared between threads.
    gmtime_r(&seconds, &utc);
    std::vector<std::uint8_t> data;
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. A tm_year of 124 gives
    // 2024, stored as 07 E8; the other five fields take a byte each.
    put16(data, static_cast<std::uint16_t>(utc.tm_year + 1900));
    for (int part : {utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec})
        data.push_back(static_cast<std::uint8_t>(part));
    writeChunk(sink, "tIME", data);
}

// The deflate stream over the filtered rows, its output sent as IDAT chunks as it fills.
class IdatStream {
public:
    // The sink is kept by reference and must outlive the stream.
    explicit IdatStream(const ByteSink& sink) : sink_(sink), out_(idatBytes)
    {
        // z_ is zeroed by its initialiser, which makes zlib use its own allocator. If this throws,
        // the destructor does not run, so deflateEnd is not called on a stream that never started.
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::bad_alloc();
    }
    // Also frees zlib's state when the sink or the compressor throws part way.
    ~IdatStream() { deflateEnd(&z_); }
    // zlib's internal state points back to its z_stream, so a copy would not be usable.
    IdatStream(const IdatStream&) = delete;
    IdatStream& operator=(const IdatStream&) = delete;

    // Returns once all the input is consumed, though compressed bytes may still wait in zlib or in
    // out_.
    void add(const std::uint8_t* data, std::size_t size) { run(data, size, Z_NO_FLUSH); }
    // Needed once, after the last add: it drains what zlib holds and sends the last, partly filled
    // chunk. With size 0 the outer loop still runs once.
    void finish() { run(nullptr, 0, Z_FINISH); }

private:
    void run(const std::uint8_t* data, std::size_t size, int flush)
    {
        // zlib counts in 32 bits; a block of rows is far smaller, but the loop does not rely on it.
        do {
            // An input of 2.5 GiB goes in as parts of 1, 1 and 0.5 GiB. Only the last part carries
            // the caller's flush, as Z_FINISH earlier would end the stream too soon.
            const std::size_t part = std::min<std::size_t>(size, 1u << 30);
            z_.next_in = const_cast<Bytef*>(data);
            z_.avail_in = static_cast<uInt>(part);
            const int last = part == size ? flush : Z_NO_FLUSH;
            int result = Z_OK;
            do {
                // Output continues behind the bytes already waiting, so small results from several
                // calls share one chunk.
                z_.next_out = out_.data() + used_;
                z_.avail_out = static_cast<uInt>(out_.size() - used_);
                result = deflate(&z_, last);
                if (result == Z_STREAM_ERROR)
                    throw ControlError("the PNG compressor failed");
                used_ = out_.size() - z_.avail_out;
                // Emptying a full buffer at once means deflate has room for output at every call.
                // A partly filled buffer is sent only at the stream's end.
                if (used_ == out_.size() || (result == Z_STREAM_END && used_ > 0)) {
                    writeChunk(sink_, "IDAT", out_.data(), used_);
                    used_ = 0;
                }
            } while (z_.avail_in > 0 || (last == Z_FINISH && result != Z_STREAM_END));
            data += part;
            size -= part;
        } while (size > 0);
    }

    const ByteSink& sink_;
    z_stream z_{};
    std::vector<std::uint8_t> out_;
    // Bytes of out_ filled but not yet sent; carried over from one run to the next.
    std::size_t used_ = 0;
};

} // namespace

void writePng(const QonImage& image, const ByteSink& sink)
{
    // Checked before the first byte goes out, so a refused image leaves the sink untouched.
    if (image.isEmpty() || !image.data())
        throw ControlError("the image has no pixels yet");
    const FullDepthShape shape = fullDepthShape(image);
    // The camera format's own bits, which can be fewer than the sample depth in shape.bits.
    const auto significant = static_cast<std::uint8_t>(facts(image.pixelFormat()).bits);

    sink(signature, sizeof signature);
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(image.ImageWidth()));
    put32(header, static_cast<std::uint32_t>(image.ImageHeight()));
    // Bit depth, colour type (grey or truecolour), deflate, adaptive filters, no interlace.
    header.insert(header.end(),
        {static_cast<std::uint8_t>(shape.bits), static_cast<std::uint8_t>(shape.channels == 1 ? 0 : 2), 0, 0, 0});
    writeChunk(sink, "IHDR", header);
    // One byte per channel: the parentheses pick the count-and-value constructor, where braces
    // would make a two-element list.
    writeChunk(sink, "sBIT", std::vector<std::uint8_t>(static_cast<std::size_t>(shape.channels), significant));
    std::vector<std::uint8_t> physical;
    put32(physical, pixelsPerMetre);
    put32(physical, pixelsPerMetre);
    physical.push_back(1); // per metre
    writeChunk(sink, "pHYs", physical);
    // A default time point stands for an unknown capture time, and the chunk is then left out.
    if (image.acquisition().capturedAt != std::chrono::system_clock::time_point{})
        writeTime(sink, image.acquisition().capturedAt);
    for (const auto& [key, value] : acquisitionText(image))
        writeText(sink, key, value);

    // Each row filtered by its left neighbour (Sub), which suits camera frames; PNG's samples
    // are big-endian.
    IdatStream idat(sink);
    // The distance to the same byte of the left neighbour: 3 channels of 16 bits give 6, 8-bit
    // grey gives 1.
    const std::size_t bytesPerPixel = static_cast<std::size_t>(shape.channels * shape.bits / 8);
    std::vector<std::uint8_t> filtered;
    forEachFullDepthBlock(image, [&](const std::uint8_t* rows, int count) {
        // Each row takes one byte more than its pixels, for the filter type in front of it.
        filtered.resize((shape.rowBytes + 1) * static_cast<std::size_t>(count));
        std::uint8_t* out = filtered.data();
        for (int y = 0; y < count; ++y, rows += shape.rowBytes) {
            *out++ = 1;
            std::uint8_t* row = out;
            // Swapped before filtering, because the filter subtracts bytes in the order the file
            // stores them.
            if (shape.bits == 16 && std::endian::native == std::endian::little) {
                for (std::size_t i = 0; i < shape.rowBytes; i += 2) {
                    row[i] = rows[i + 1];
                    row[i + 1] = rows[i];
                }
            } else {
                std::copy(rows, rows + shape.rowBytes, row);
            }
            // Runs from right to left so that the left neighbour is still unfiltered when it is
            // subtracted. With one byte per pixel, 10 13 15 becomes 10 3 2. The first pixel has no
            // neighbour and stays as it is; differences wrap modulo 256, so 3 after 250 gives 9.
            for (std::size_t i = shape.rowBytes; i-- > bytesPerPixel;)
                row[i] = static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]);
            out += shape.rowBytes;
        }
        // All of the input is consumed before add returns, so the next block can reuse the buffer.
        idat.add(filtered.data(), filtered.size());
    });
    idat.finish();
    writeChunk(sink, "IEND", nullptr, 0);
}

} // namespace qon
