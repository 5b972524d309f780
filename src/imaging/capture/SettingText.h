#pragma once

#include <string>

namespace qon {

// A setting's value as a configuration writes it: plain decimals, as few places as give the
// value back (at most 12).
std::string numberText(double value);
// "outside 10 to 1000000": why a value was refused.
std::string outsideRange(double minimum, double maximum);

} // namespace qon
