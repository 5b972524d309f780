#pragma once

#include <string>

namespace qon {

class QonImage;

// The raw value(s) of the frame pixel (x, y) as the readout under the mouse shows them:
// "x 1023  y 511  4095" for grey; "x 10  y 20  R 200 G 180 B 90" for RGB8/BGR8 (stored R, G, B);
// for Bayer the raw sample and the colour of its mosaic site: "x 10  y 20  G 2048".
// Empty when the image holds no frame or (x, y) lies outside it.
std::string readoutText(const QonImage& image, int x, int y);

} // namespace qon
