#pragma once

#include "imaging/files/QonFileAccess.h"
#include "imaging/files/SequenceFiles.h"

#include <cstdint>
#include <string>

namespace qon {

// A file per frame, numbered from 1 in the order written: "run.tif" gives run_000001.tif,
// run_000002.tif... Each is written as every save is (QonFileAccess): the writer of its
// extension, checked, synced and renamed into place, so a file is whole or absent.
class NumberedFiles final : public SequenceFiles {
public:
    // `path`: the sequence's name with the files' extension (UTF-8). Refuses a sequence whose
    // first file exists. Throws ControlError.
    explicit NumberedFiles(std::string path);

    std::uint64_t stage(const QonImage& frame) override;
    void commit() override;
    void discard() noexcept override;
    void removeEmpty() noexcept override {}

private:
    std::string fileOf(std::uint64_t number) const;

    std::string stem_, suffix_;
    std::uint64_t written_ = 0;
    QonFileAccess access_;
};

} // namespace qon
