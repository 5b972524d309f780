#pragma once

#include "imaging/files/ByteSink.h"

#include <cstdint>
#include <vector>

namespace qon {

class QonImage;

// A Windows bitmap of what the view shows: BITMAPFILEHEADER and BITMAPINFOHEADER, no
// compression, rows bottom-up and padded to 4 bytes. Every mono format becomes 8 bits per pixel
// with a 256-entry grey palette (the samples' 8 most significant bits), Bayer and RGB formats
// 24 bits per pixel in the format's B, G, R order (Bayer colour reconstructed).
struct BmpLayout {
    std::uint32_t rowBytes;   // one padded row
    std::uint32_t pixelBytes; // biSizeImage
    std::uint32_t offBits;    // headers and palette
    std::uint32_t fileBytes;  // bfSize
};

// Throws ControlError for an image without pixels or one too large for the format.
BmpLayout bmpLayout(const QonImage& image);
// Headers and palette, offBits bytes.
std::vector<std::uint8_t> bmpHeaders(const QonImage& image);
// The whole file.
void writeBmp(const QonImage& image, const ByteSink& sink);

} // namespace qon
