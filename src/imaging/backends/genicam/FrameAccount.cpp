#include "imaging/backends/genicam/FrameAccount.h"

namespace qon {
namespace {

// GigE Vision's short ids run from 1 to 65535, then start at 1 again.
constexpr std::uint64_t shortIdEnd = 0xffff;

} // namespace

void FrameAccount::taken(bool good, std::uint64_t id)
{
    if (!good) {
        ++failedSinceGood_;
        return;
    }
    ++taken_;
    if (lastGood_) {
        const std::uint64_t between = idsBetween(*lastGood_, id);
        missed_ += between > failedSinceGood_ ? between - failedSinceGood_ : 0;
    }
    lastGood_ = id;
    failedSinceGood_ = 0;
}

StreamStatistics FrameAccount::statistics(std::uint64_t completed, std::uint64_t failed) const
{
    return {completed, failed, taken_ - shown_ + missed_};
}

std::uint64_t FrameAccount::idsBetween(std::uint64_t last, std::uint64_t id)
{
    if (id > last)
        return id - last - 1;
    if (last > shortIdEnd)
        return 0;
    // A short id that went back wrapped, unless that would put more than half its range between
    // the two: then the camera began its count again, and what lies between is not known.
    const std::uint64_t wrapped = (shortIdEnd - last) + (id > 0 ? id - 1 : 0);
    return wrapped < (shortIdEnd + 1) / 2 ? wrapped : 0;
}

} // namespace qon
