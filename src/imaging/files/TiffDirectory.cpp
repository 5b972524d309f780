/*
 * Builds one TIFF directory in memory and encodes it for a classic or a BigTIFF file. The add
 * methods turn their values into little-endian bytes and keep the entries sorted by tag. The
 * choice of file kind comes only with size and encode, which narrow 64-bit offsets for a classic
 * file. size depends on the number of values and not on what they are, so a caller can add
 * placeholder offsets, ask for the size, replace them with the same number of real ones and then
 * encode.
 */
#include "imaging/files/TiffDirectory.h"

#include "imaging/controls/ControlError.h"

#include <algorithm>
#include <limits>

namespace qon {
namespace {

// Field types of TIFF 6.0 and BigTIFF.
constexpr std::uint16_t typeByte = 1;
constexpr std::uint16_t typeAscii = 2;
constexpr std::uint16_t typeShort = 3;
constexpr std::uint16_t typeLong = 4;
constexpr std::uint16_t typeRational = 5;
constexpr std::uint16_t typeSRational = 10;
// Held for offsets in either kind of file; encode writes them as typeLong in a classic one.
constexpr std::uint16_t typeLong8 = 16;

// Least significant byte first, whatever the machine's order, so the file's header has to declare
// little-endian. A 16-bit 0x0102 gives 02 01.
template <class T> void put(std::vector<std::uint8_t>& out, T value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Values that do not fit the entry (4 bytes classic, 8 BigTIFF) follow the directory, each at
// an even offset, as readers expect.
std::uint64_t outOfLine(std::uint64_t bytes, bool bigTiff)
{
    // Returns 0 when the value fits the entry, else its size rounded up to even. In a classic file
    // 4 bytes give 0, 5 give 6 and 6 stay 6.
    return bytes > (bigTiff ? 8u : 4u) ? (bytes + 1) / 2 * 2 : 0;
}

std::uint64_t directoryBytes(std::size_t entries, bool bigTiff)
{
    // The entry count, the entries and the offset of the next directory. Three entries take 2 + 36
    // + 4 = 42 bytes in a classic file and 8 + 60 + 8 = 76 in BigTIFF.
    return bigTiff ? 8 + 20 * entries + 8 : 2 + 12 * entries + 4;
}

} // namespace

void TiffDirectory::add(Entry entry)
{
    // TIFF wants entries in ascending tag order; inserting at the lower bound keeps them so,
    // whatever order the caller adds them in.
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), entry.tag, [](const Entry& e, std::uint16_t tag) { return e.tag < tag; });
    // A tag given again replaces the first: strip offsets are known only once the directory's
    // size is.
    if (at != entries_.end() && at->tag == entry.tag)
        *at = std::move(entry);
    else
        entries_.insert(at, std::move(entry));
}

void TiffDirectory::addShorts(std::uint16_t tag, std::vector<std::uint16_t> values)
{
    // The count is in values, not bytes: three shorts are a count of 3 and 6 bytes.
    Entry entry{tag, typeShort, values.size(), {}};
    for (std::uint16_t v : values)
        put(entry.value, v);
    add(std::move(entry));
}

void TiffDirectory::addLongs(std::uint16_t tag, std::vector<std::uint32_t> values)
{
    Entry entry{tag, typeLong, values.size(), {}};
    for (std::uint32_t v : values)
        put(entry.value, v);
    add(std::move(entry));
}

void TiffDirectory::addOffsets(std::uint16_t tag, std::vector<std::uint64_t> values)
{
    Entry entry{tag, typeLong8, values.size(), {}};
    for (std::uint64_t v : values)
        put(entry.value, v);
    add(std::move(entry));
}

void TiffDirectory::addRationals(std::uint16_t tag, std::vector<std::pair<std::uint32_t, std::uint32_t>> values)
{
    // A numerator and its denominator count as one value of 8 bytes.
    Entry entry{tag, typeRational, values.size(), {}};
    for (const auto& [numerator, denominator] : values) {
        put(entry.value, numerator);
        put(entry.value, denominator);
    }
    add(std::move(entry));
}

void TiffDirectory::addSRationals(std::uint16_t tag, std::vector<std::pair<std::int32_t, std::int32_t>> values)
{
    Entry entry{tag, typeSRational, values.size(), {}};
    for (const auto& [numerator, denominator] : values) {
        // The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
        put(entry.value, static_cast<std::uint32_t>(numerator));
        put(entry.value, static_cast<std::uint32_t>(denominator));
    }
    add(std::move(entry));
}

void TiffDirectory::addAscii(std::uint16_t tag, const std::string& text)
{
    // TIFF counts the terminating zero as part of the text, hence the extra one.
    Entry entry{tag, typeAscii, text.size() + 1, std::vector<std::uint8_t>(text.begin(), text.end())};
    entry.value.push_back(0);
    add(std::move(entry));
}

void TiffDirectory::addBytes(std::uint16_t tag, std::vector<std::uint8_t> values)
{
    // Read before the move, which leaves values without its contents.
    const std::size_t count = values.size();
    add(Entry{tag, typeByte, count, std::move(values)});
}

std::uint64_t TiffDirectory::valueBytes(const Entry& entry, bool bigTiff)
{
    // Offsets are held as 8 bytes each but take 4 in a classic file. Two of them are 16 bytes here
    // and 8 there, and this must agree with what encode stores.
    return entry.type == typeLong8 && !bigTiff ? entry.count * 4 : entry.value.size();
}

std::uint64_t TiffDirectory::size(bool bigTiff) const
{
    std::uint64_t bytes = directoryBytes(entries_.size(), bigTiff);
    for (const Entry& entry : entries_)
        bytes += outOfLine(valueBytes(entry, bigTiff), bigTiff);
    return bytes;
}

// `at` is the file position where the result will be written, since offsets count from the start
// of the file. It has to be even for the values behind the directory to land on even offsets.
// `next` is the position of the following directory, 0 for none.
std::vector<std::uint8_t> TiffDirectory::encode(std::uint64_t at, std::uint64_t next, bool bigTiff) const
{
    // A classic file's offsets are 32 bits: one past them would point into the wrong bytes.
    const auto narrow = [bigTiff](std::uint64_t offset) {
        if (!bigTiff && offset > std::numeric_limits<std::uint32_t>::max())
            throw ControlError("the image is too large for a TIFF file");
        return offset;
    };
    // An entry's values as stored: offsets narrowed to LONG in a classic file.
    const auto stored = [bigTiff, &narrow](const Entry& entry) {
        if (entry.type != typeLong8 || bigTiff)
            return entry.value;
        std::vector<std::uint8_t> longs;
        for (std::size_t i = 0; i < entry.count; ++i) {
            // Puts the value back together from its little-endian bytes, so that the range check
            // sees the whole offset before it is cut to 32 bits.
            std::uint64_t v = 0;
            for (std::size_t b = 0; b < 8; ++b)
                v |= std::uint64_t{entry.value[8 * i + b]} << (8 * b);
            put(longs, static_cast<std::uint32_t>(narrow(v)));
        }
        return longs;
    };

    std::vector<std::uint8_t> out;
    out.reserve(size(bigTiff));
    if (bigTiff)
        put<std::uint64_t>(out, entries_.size());
    else
        put<std::uint16_t>(out, static_cast<std::uint16_t>(entries_.size()));
    // The first value out of line goes right behind the directory; valuesAt then moves along with
    // what is gathered in `values`.
    std::uint64_t valuesAt = at + directoryBytes(entries_.size(), bigTiff);
    std::vector<std::uint8_t> values;
    for (const Entry& entry : entries_) {
        const std::vector<std::uint8_t> value = stored(entry);
        put(out, entry.tag);
        // The type written must match the narrowed bytes, or a reader would take 8 bytes per
        // offset where 4 are stored.
        put(out, entry.type == typeLong8 && !bigTiff ? typeLong : entry.type);
        if (bigTiff)
            put<std::uint64_t>(out, entry.count);
        else
            put<std::uint32_t>(out, static_cast<std::uint32_t>(entry.count));
        const std::size_t field = bigTiff ? 8 : 4;
        if (const std::uint64_t extra = outOfLine(value.size(), bigTiff); extra > 0) {
            if (bigTiff)
                put<std::uint64_t>(out, valuesAt);
            else
                put<std::uint32_t>(out, static_cast<std::uint32_t>(narrow(valuesAt)));
            values.insert(values.end(), value.begin(), value.end());
            // Pads to the even size that valuesAt advances by. A text of 5 bytes gets one zero,
            // and the next value starts 6 further on.
            values.resize(values.size() + (extra - value.size()), 0);
            valuesAt += extra;
        } else {
            // Values that fit the entry, left-justified.
            out.insert(out.end(), value.begin(), value.end());
            // Fills the rest of the field with zeros, so each entry keeps its fixed length: one
            // short in a classic file is 2 bytes of value and 2 of padding.
            out.resize(out.size() + field - value.size(), 0);
        }
    }
    if (bigTiff)
        put<std::uint64_t>(out, next);
    else
        put<std::uint32_t>(out, static_cast<std::uint32_t>(narrow(next)));
    // Appended in entry order, which is the order their offsets were handed out in; the total is
    // then what size reports.
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

} // namespace qon
