#pragma once

#include "imaging/files/ByteSink.h"

namespace qon {

class QonImage;

// A DNG file of the sensor's samples as the frame holds them, unshifted and uncompressed, 8 or
// 16 bits each, little-endian, in strips of about 64 KiB: a Bayer frame as one CFA image of its
// mosaic, a mono frame as a LinearRaw image of one sample per pixel; black level 0, white level
// 2^bits - 1, the acquisition tags. Colour is not calibrated: the colour matrix takes the
// camera's red, green and blue for those of sRGB (D65). Written a block of rows at a time,
// straight from the frame. Throws ControlError for an image without pixels, one too large for
// the format (4 GiB) and a colour frame, which holds no sensor samples.
void writeDng(const QonImage& image, const ByteSink& sink);

} // namespace qon
