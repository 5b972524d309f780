/*
 * Converts between a setting's value and a slider position, linearly or logarithmically as the
 * constructor decides from the range.
 */
#include "camera_settings/SliderScale.h"

#include <algorithm>
#include <cmath>

namespace qon {

// A minimum above zero is required for the logarithms; 10 to 1000000 qualifies, 1 to 50 stays
// linear.
SliderScale::SliderScale(const CameraSetting& setting)
    : minimum_(setting.minimum), maximum_(std::max(setting.maximum, setting.minimum)), increment_(setting.increment),
      logarithmic_(setting.minimum > 0.0 && setting.maximum / setting.minimum >= 100.0)
{
}

// From 10 to 1000000, the value 10000 lies three of five decades up: position 600.
int SliderScale::position(double value) const
{
    if (maximum_ <= minimum_)
        return 0;
    const double v = std::clamp(value, minimum_, maximum_);
    const double share = logarithmic_ ? std::log(v / minimum_) / std::log(maximum_ / minimum_)
                                      : (v - minimum_) / (maximum_ - minimum_);
    return static_cast<int>(std::lround(share * positions));
}

double SliderScale::value(int position) const
{
    const double share = std::clamp(position, 0, positions) / static_cast<double>(positions);
    const double v = logarithmic_ ? minimum_ * std::pow(maximum_ / minimum_, share)
                                  : minimum_ + share * (maximum_ - minimum_);
    return snapped(v);
}

// Increments count from the minimum. With 0 to 10 in steps of 4, 10 rounds up to 12 and the second
// clamp brings it back to 10.
double SliderScale::snapped(double value) const
{
    double v = std::clamp(value, minimum_, maximum_);
    if (increment_ > 0.0)
        v = std::clamp(minimum_ + std::round((v - minimum_) / increment_) * increment_, minimum_, maximum_);
    return v;
}

} // namespace qon
