#pragma once

#include "imaging/capture/ConfigReader.h"
#include "imaging/controls/ErrorCodes.h"

#include <string>

// The library's camera type, declared here so that this header stays free of its headers.
typedef struct _ArvCamera ArvCamera;

namespace qon {

// The configuration's settings that take decimals, each set through the library's own call.
enum class DecimalSetting { ExposureUs, Gain, FrameRate };

// Sets `setting` to `asked` and reads it back, since a camera whose feature is an integer (or
// moves in steps) keeps another value without a word, and the library skips some values
// (a negative gain, a zero exposure) without one. FeatureRefused when the camera does not take
// the value to its written precision, or refuses it; then `detail`, when given, names the key,
// the value, what the camera set and its range. Other codes for calls that failed otherwise.
ErrorCode applyDecimal(ArvCamera* camera, DecimalSetting setting, const Decimal& asked, std::string* detail);

} // namespace qon
