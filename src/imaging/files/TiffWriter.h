#pragma once

#include "imaging/files/ByteSink.h"

namespace qon {

class QonImage;

// A baseline TIFF file of the frame at full depth: uncompressed, rows top-down in strips of
// about 64 KiB, 72 dpi. Formats whose file depth is 16 bits give 16 bits per sample, each
// shifted to the full 16-bit range: grey for mono, R, G, B for Bayer (colour reconstructed).
// Others give 8 bits: grey for Mono8, R, G, B for Bayer8, RGB8 and BGR8. Header and samples are
// in the machine's byte order, which the header names. Written a block of rows at a time, so
// that converting takes memory for a block, not for the frame. Throws ControlError for an
// image without pixels or one too large for the format (4 GiB).
void writeTiff(const QonImage& image, const ByteSink& sink);

} // namespace qon
