/*
 * Describes a full-depth image in a directory: its size, its samples and their largest stored
 * value, worked out from the format and the stored shape. The calls run in rising tag number, from
 * 256 to 341; where the strips lie is left to the code that places the samples.
 */
#include "imaging/files/TiffImageTags.h"

#include <vector>

namespace qon {

void addFullDepthImageTags(TiffDirectory& directory, PixelFormat format, std::int32_t width, std::int32_t height,
                           const FullDepthShape& shape)
{
    const auto channels = static_cast<std::size_t>(shape.channels);
    const auto bits = static_cast<std::uint16_t>(shape.bits);
    const int significant = facts(format).bits;
    // The format's largest value, moved up by the low bits it leaves unused: 12 bits stored in 16
    // give 4095 << 4 = 65520, 8 bits in 8 give 255.
    const auto maxSample = static_cast<std::uint16_t>(((1u << significant) - 1) << (shape.bits - significant));
    directory.addLongs(256, {static_cast<std::uint32_t>(width)});                  // ImageWidth
    directory.addLongs(257, {static_cast<std::uint32_t>(height)});                 // ImageLength
    directory.addShorts(258, std::vector<std::uint16_t>(channels, bits));          // BitsPerSample
    directory.addShorts(259, {1});                                                 // Compression: none
    directory.addShorts(262, {static_cast<std::uint16_t>(channels == 1 ? 1 : 2)}); // BlackIsZero or RGB
    directory.addShorts(277, {static_cast<std::uint16_t>(channels)});              // SamplesPerPixel
    directory.addShorts(284, {1});                                                 // PlanarConfiguration: chunky
    directory.addShorts(341, std::vector<std::uint16_t>(channels, maxSample));     // SMaxSampleValue
}

} // namespace qon
