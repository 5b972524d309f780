#include "imaging/capture/SettingText.h"

#include <cstdio>
#include <cstdlib>

namespace qon {

std::string numberText(double value)
{
    // Plain decimals, never an exponent: a person reads and edits the file.
    char text[400];
    for (int places = 0; places <= 12; ++places) {
        std::snprintf(text, sizeof text, "%.*f", places, value);
        if (std::strtod(text, nullptr) == value)
            return text;
    }
    return text;
}

std::string outsideRange(double minimum, double maximum)
{
    return "outside " + numberText(minimum) + " to " + numberText(maximum);
}

} // namespace qon
