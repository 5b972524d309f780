#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// One channel's counts over the format's own scale 0 .. 2^bits - 1, in 256 equal bins.
struct ChannelHistogram {
    char name = 'Y';                        // 'Y' grey, or 'R', 'G', 'B'
    std::array<std::uint64_t, 256> bins{};
    std::uint64_t samples = 0;              // samples counted
    std::uint64_t clipped = 0;              // at the format's maximum, or above it (stray high bits)
    std::uint64_t zero = 0;                 // at 0
    std::uint32_t minimum = 0, maximum = 0; // as stored (a stray high value shows as it is)
    double mean = 0.0;
    double clippedPercent() const;          // 100 * clipped / samples; 0 without samples
    double zeroPercent() const;
};

struct FrameHistogram {
    int bits = 0;                           // the scale: 0 .. 2^bits - 1
    std::vector<ChannelHistogram> channels; // grey: one 'Y'; RGB and Bayer: 'R', 'G', 'B'; none without a frame
};

// The histogram of the frame at full depth. For a Bayer frame, the raw samples of each mosaic
// colour (both green sites in 'G'), before any colour reconstruction or white balance. Reuses
// `into`'s storage (called for every shown frame during free-run).
//
// A value v falls in bin v * 256 >> bits; values above the maximum, in bin 255, count as
// clipped. The view balance is not applied: these are the camera's samples. Large frames are
// counted by the calling thread together with the threads of WorkerPool::shared().
void histogramOf(const QonImage& image, FrameHistogram& into);

} // namespace qon
