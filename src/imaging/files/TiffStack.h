#pragma once

#include "imaging/core/PixelFormat.h"
#include "imaging/files/CheckedFile.h"
#include "imaging/files/SequenceFiles.h"
#include "imaging/files/TiffDirectory.h"
#include "imaging/files/FullDepthRows.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qon {

// Offsets of a classic TIFF file are 32 bits.
inline constexpr std::uint64_t classicTiffLimit = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;

// A multi-page TIFF file that grows by a page per frame, which readers open as one stack: every
// page of the first frame's size and format, its samples as the program's TIFF files hold them
// (FullDepthRows.h) in one strip, with the frame's acquisition tags. Each page's samples are
// followed by its directory; a page is linked to the one before only once both are on the
// disk, so the file is a whole stack at every moment.
//
// The file is a classic TIFF, with a header of BigTIFF's 16 bytes, until a page would end past
// `classicLimit`. Then directories of BigTIFF for the pages so far are appended (the directories
// of every page are kept for that, a few hundred bytes each) and the header is rewritten last,
// so the classic file stays valid until that one write; the pages after are BigTIFF's.
class TiffStack final : public SequenceFiles {
public:
    // Creates the file (UTF-8 path); refuses one that exists. Throws ControlError.
    explicit TiffStack(std::string path, std::uint64_t classicLimit = classicTiffLimit);

    std::uint64_t stage(const QonImage& frame) override;
    void commit() override;
    void discard() noexcept override;
    void removeEmpty() noexcept override;

private:
    struct Page {
        TiffDirectory tags; // the acquisition tags: the rest follows from where the samples are
        std::uint64_t samplesAt = 0;
    };
    // Where a page's directory lies and where in it the offset of the next one is.
    struct Placed {
        std::uint64_t directoryAt = 0, nextAt = 0, end = 0;
    };
    std::uint64_t samplesBytes() const;
    TiffDirectory directoryOf(const Page& page) const;
    // Writes a directory at `at`; where it ends and where its pointer to the next one is.
    Placed writeDirectory(const TiffDirectory& directory, std::uint64_t at, std::uint64_t next, bool bigTiff);
    void switchToBigTiff();
    void checkGeometry(const QonImage& frame);

    CheckedFile file_;
    std::uint64_t classicLimit_;
    bool bigTiff_ = false;
    PixelFormat format_ = PixelFormat::Mono8;
    std::int32_t width_ = 0, height_ = 0; // none before the first frame
    FullDepthShape shape_;
    // The end of the pages linked so far, and where the pointer to the next directory is (in
    // the header while there are none).
    std::uint64_t end_;
    std::uint64_t nextAt_;
    // Every page linked, while the file is classic.
    std::vector<Page> pages_;
    std::uint64_t linked_ = 0;
    Page staged_;
    Placed stagedAt_;
};

} // namespace qon
