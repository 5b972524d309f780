#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qon {

class QonImage;

// What full-depth TIFF and PNG files of a frame hold. Formats whose file depth is 16 bits give
// 16 bits per sample, each shifted to the full 16-bit range (v << (16 - bits)): grey for mono,
// R, G, B for Bayer (colour reconstructed). Others give 8 bits: grey for Mono8, R, G, B for
// Bayer8, RGB8 and BGR8, as the view shows them.
struct FullDepthShape {
    int channels = 1;
    int bits = 8;
    std::size_t rowBytes = 0;
};
FullDepthShape fullDepthShape(const QonImage& image);

// Those samples a block of rows at a time (rowsPerBlock), top first: `block` gets each block's
// rows one after another, 16-bit samples in the machine's byte order. Converting takes memory
// for a block, not for the frame.
void forEachFullDepthBlock(
    const QonImage& image, const std::function<void(const std::uint8_t* rows, int count)>& block);

} // namespace qon
