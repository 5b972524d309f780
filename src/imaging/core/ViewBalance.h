#pragma once

namespace qon {

// The program's white balance: gains that R, G and B of a colour frame are multiplied by in
// what is shown and written at 8 bits (clipped there). The frame's samples stay as the camera
// made them, and full-depth files keep them so.
struct ViewBalance {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;

    bool isNeutral() const { return red == 1.0 && green == 1.0 && blue == 1.0; }
    bool operator==(const ViewBalance&) const = default;
};

} // namespace qon
