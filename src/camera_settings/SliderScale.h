#pragma once

#include "imaging/controls/CameraSettings.h"

namespace qon {

// Where a setting's value lies on its slider. A range over two decades or more (an exposure
// from 10 µs to a second) is spread logarithmically, so every decade gets the same travel.
class SliderScale {
public:
    static constexpr int positions = 1000;

    explicit SliderScale(const CameraSetting& setting);

    int position(double value) const;
    // The value at a position, on the setting's increment and within its range.
    double value(int position) const;
    double snapped(double value) const;

private:
    double minimum_, maximum_, increment_;
    bool logarithmic_;
};

} // namespace qon
