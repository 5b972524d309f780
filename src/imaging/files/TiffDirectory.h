#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qon {

class QonImage;

// One image file directory: its entries in tag order, encoded for a classic TIFF (32-bit
// offsets) or a BigTIFF (64-bit), little-endian.
class TiffDirectory {
public:
    void addShorts(std::uint16_t tag, std::vector<std::uint16_t> values);
    void addLongs(std::uint16_t tag, std::vector<std::uint32_t> values);   // (BigTIFF: may be LONG8 where asked, see addOffsets)
    void addOffsets(std::uint16_t tag, std::vector<std::uint64_t> values); // strip offsets: LONG in classic, LONG8 in BigTIFF
    void addRationals(std::uint16_t tag, std::vector<std::pair<std::uint32_t, std::uint32_t>> values);
    void addSRationals(std::uint16_t tag, std::vector<std::pair<std::int32_t, std::int32_t>> values);
    void addAscii(std::uint16_t tag, const std::string& text); // NUL added
    void addBytes(std::uint16_t tag, std::vector<std::uint8_t> values);
    // Bytes of the directory and its out-of-line values.
    std::uint64_t size(bool bigTiff) const;
    // The directory placed at file offset `at`, its values right after it, `next` the offset of
    // the next directory (0: the last).
    std::vector<std::uint8_t> encode(std::uint64_t at, std::uint64_t next, bool bigTiff) const;

private:
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;  // TIFF's field type; offsets: LONG8, narrowed to LONG in a classic file
        std::uint64_t count;
        std::vector<std::uint8_t> value; // little-endian, as stored
    };
    void add(Entry entry);
    static std::uint64_t valueBytes(const Entry& entry, bool bigTiff);

    std::vector<Entry> entries_; // in tag order
};

// The acquisition tags of a frame: Make, Model, DateTime ("YYYY:MM:DD HH:MM:SS" local), Software ("QONSample"),
// ImageDescription (a short one-line JSON of the rest: backend, serial, pixel format, bits, exposure_us, gain, gain_unit,
// frame_rate, white_balance, frame, captured (ISO 8601 with milliseconds and zone), grab_ms), XResolution/YResolution 72/1 and
// ResolutionUnit 2.
void addAcquisitionTags(TiffDirectory& directory, const QonImage& image);
// The same record as text keys for other formats (PNG's tEXt/iTXt): ordered (key, value) pairs, the JSON among them.
std::vector<std::pair<std::string, std::string>> acquisitionText(const QonImage& image);

} // namespace qon
