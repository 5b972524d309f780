/*
 * Appends frames to one TIFF file in two steps. stage() writes a frame's samples and directory
 * past the end of the linked pages and syncs them; commit() then writes that directory's offset
 * into the previous directory, or into the header for the first page, which makes the page part of
 * the file. discard() cuts a staged page off again. end_ and nextAt_ carry the state between these
 * calls, so each stage() needs its commit() or discard() before the next one.
 */
#include "imaging/files/TiffStack.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/ClassicTiff.h"
#include "imaging/files/TiffImageTags.h"

#include <array>

namespace qon {
namespace {

// BigTIFF's header: "II", 43, 8 (bytes per offset), 0, the first directory's offset. A classic
// header ("II", 42, the first directory's offset) takes its first 8 bytes.
constexpr std::uint64_t headerBytes = 16;
constexpr std::uint64_t classicFirstAt = 4;
constexpr std::uint64_t bigTiffFirstAt = 8;

template <class T>
std::array<std::uint8_t, sizeof(T)> littleEndian(T value)
{
    std::array<std::uint8_t, sizeof(T)> bytes{};
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    return bytes;
}

// Directories start on a word boundary.
std::uint64_t even(std::uint64_t offset)
{
    return (offset + 1) / 2 * 2;
}

} // namespace

// The first page's samples will start at byte 16, behind the longer header, so a later switch to
// BigTIFF can rewrite the header in place without moving any samples.
TiffStack::TiffStack(std::string path, std::uint64_t classicLimit)
    : file_(std::move(path)), classicLimit_(classicLimit), end_(headerBytes), nextAt_(classicFirstAt)
{
    // No directory yet; the rest of BigTIFF's header stays zero until the file becomes one.
    const std::array<std::uint8_t, headerBytes> header{'I', 'I', 42, 0};
    try {
        file_.writeAt(0, header.data(), header.size());
        file_.sync();
    } catch (...) {
        // A constructor that throws runs no destructor of its own class, so the new file is
        // removed here.
        file_.remove();
        throw;
    }
}

void TiffStack::checkGeometry(const QonImage& frame)
{
    if (frame.isEmpty() || !frame.data())
        throw ControlError("cannot write " + file_.path() + ": the image has no pixels yet");
    // A width of 0 stands for "no frame yet": the first frame sets the geometry that later ones
    // are held to.
    if (width_ == 0) {
        format_ = frame.pixelFormat();
        width_ = frame.ImageWidth();
        height_ = frame.ImageHeight();
        shape_ = fullDepthShape(frame);
    } else if (!frame.hasGeometry(format_, width_, height_)) {
        throw ControlError("cannot write " + file_.path()
                           + ": the frame's size or format changed, and a stack holds frames of one");
    }
}

std::uint64_t TiffStack::samplesBytes() const
{
    return shape_.rowBytes * static_cast<std::uint64_t>(height_);
}

// The page's samples lie in one strip: pages of a stack are read whole.
TiffDirectory TiffStack::directoryOf(const Page& page) const
{
    // Works on a copy: the page keeps just its acquisition tags and the place of its samples, from
    // which the directory can be built again for either kind of file.
    TiffDirectory directory = page.tags;
    addFullDepthImageTags(directory, format_, width_, height_, shape_);
    directory.addOffsets(273, {page.samplesAt});                            // StripOffsets
    directory.addLongs(278, {static_cast<std::uint32_t>(height_)});        // RowsPerStrip
    directory.addLongs(279, {static_cast<std::uint32_t>(samplesBytes())}); // StripByteCounts
    return directory;
}

TiffStack::Placed TiffStack::writeDirectory(const TiffDirectory& directory, std::uint64_t at, std::uint64_t next,
                                            bool bigTiff)
{
    const std::vector<std::uint8_t> bytes = directory.encode(at, next, bigTiff);
    file_.writeAt(at, bytes.data(), bytes.size());
    // The entry count, then 12 bytes an entry (BigTIFF: 8, then 20), then the next offset.
    std::uint64_t entries = 0;
    // The count is read back from the encoded bytes. With 20 entries at offset 1000, the next
    // offset lies at 1000 + 2 + 240 = 1242 in a classic file and at 1000 + 8 + 400 = 1408 in a
    // BigTIFF.
    for (std::size_t i = 0; i < (bigTiff ? 8u : 2u); ++i)
        entries |= std::uint64_t{bytes[i]} << (8 * i);
    return {at, at + (bigTiff ? 8 + 20 * entries : 2 + 12 * entries), even(at + bytes.size())};
}

void TiffStack::switchToBigTiff()
{
    // The samples stay where they are; new directories pointing at them are chained from the end
    // of the linked pages.
    std::uint64_t at = end_;
    std::uint64_t firstAt = 0;
    std::uint64_t lastNextAt = bigTiffFirstAt;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const TiffDirectory directory = directoryOf(pages_[i]);
        // The link is needed before the next directory is written, so its place is worked out from
        // the size. It must come to the same offset as placed.end, where the next round writes.
        const std::uint64_t next = i + 1 < pages_.size() ? even(at + directory.size(true)) : 0;
        const Placed placed = writeDirectory(directory, at, next, true);
        if (i == 0)
            firstAt = at;
        lastNextAt = placed.nextAt;
        at = placed.end;
    }
    // The directories must be on the disk before the header points at them.
    file_.sync();
    // The header last: until it is written, the file is the classic one it was.
    std::array<std::uint8_t, headerBytes> header{'I', 'I', 43, 0, 8, 0, 0, 0};
    const auto first = littleEndian(firstAt);
    std::copy(first.begin(), first.end(), header.begin() + bigTiffFirstAt);
    file_.writeAt(0, header.data(), header.size());
    file_.sync();
    bigTiff_ = true;
    // The next page goes after the new directories and is linked from the last of them.
    end_ = at;
    nextAt_ = lastNextAt;
    pages_ = {};
}

std::uint64_t TiffStack::stage(const QonImage& frame)
{
    checkGeometry(frame);
    staged_.tags = TiffDirectory();
    addAcquisitionTags(staged_.tags, frame);
    try {
        staged_.samplesAt = end_;
        std::uint64_t directoryAt = even(end_ + samplesBytes());
        // The end of the directory is what counts, as it lies behind the samples. A page ending
        // exactly at the limit still fits, since its last byte is one below it.
        if (!bigTiff_ && directoryAt + directoryOf(staged_).size(false) > classicLimit_) {
            switchToBigTiff();
            // The switch has moved end_, so both places are worked out anew.
            staged_.samplesAt = end_;
            directoryAt = even(end_ + samplesBytes());
        }
        std::uint64_t at = staged_.samplesAt;
        const ByteSink sink = [&](const std::uint8_t* data, std::size_t size) {
            file_.writeAt(at, data, size);
            at += size;
        };
        forEachFullDepthBlock(frame, [&](const std::uint8_t* rows, int count) {
            writeLittleEndian(rows, shape_.rowBytes * static_cast<std::size_t>(count), shape_.bits, sink);
        });
        // Next offset 0: this page will be the last. Nothing points to it yet, and the sync puts
        // it on the disk before commit() can link it.
        stagedAt_ = writeDirectory(directoryOf(staged_), directoryAt, 0, bigTiff_);
        file_.sync();
    } catch (...) {
        discard();
        throw;
    }
    // The bytes this page takes, with the padding before and after its directory but without
    // directories appended by a switch.
    return stagedAt_.end - staged_.samplesAt;
}

void TiffStack::commit()
{
    // The link is as wide as the file's offsets, 8 bytes or 4; writing 8 in a classic file would
    // run over the bytes after the pointer.
    if (bigTiff_) {
        const auto link = littleEndian(stagedAt_.directoryAt);
        file_.writeAt(nextAt_, link.data(), link.size());
    } else {
        const auto link = littleEndian(static_cast<std::uint32_t>(stagedAt_.directoryAt));
        file_.writeAt(nextAt_, link.data(), link.size());
    }
    file_.sync();
    // From here on the page counts as linked, and discard() would no longer cut it off.
    end_ = stagedAt_.end;
    nextAt_ = stagedAt_.nextAt;
    ++linked_;
    if (!bigTiff_)
        pages_.push_back(std::move(staged_));
}

void TiffStack::discard() noexcept
{
    // Bytes before end_ belong to linked pages or to directories written by a switch, so they
    // stay.
    file_.truncate(end_);
}

void TiffStack::removeEmpty() noexcept
{
    if (linked_ == 0)
        file_.remove();
}

} // namespace qon
