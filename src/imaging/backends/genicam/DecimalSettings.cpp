/*
 * Sets one decimal camera feature and reads it back to judge whether the camera took it. A table
 * entry per setting pairs the configuration key with the library's set, get and bounds calls, so
 * one routine serves all three. A refused write and a mismatched read-back both end in the same
 * message builder, which asks the camera for its range.
 */
#include "imaging/backends/genicam/DecimalSettings.h"

#include "imaging/backends/genicam/ArvErrors.h"

#include <arv.h>

#include <algorithm>
#include <cstdio>

namespace qon {
namespace {

struct Feature {
    const char* key; // the configuration's name for it
    void (*set)(ArvCamera*, double, GError**);
    double (*get)(ArvCamera*, GError**);
    void (*bounds)(ArvCamera*, double*, double*, GError**);
};

const Feature& featureOf(DecimalSetting setting)
{
    static const Feature exposure{"ExposureUs", arv_camera_set_exposure_time, arv_camera_get_exposure_time,
                                  arv_camera_get_exposure_time_bounds};
    static const Feature gain{"Gain", arv_camera_set_gain, arv_camera_get_gain, arv_camera_get_gain_bounds};
    static const Feature frameRate{"FrameRate", arv_camera_set_frame_rate, arv_camera_get_frame_rate,
                                   arv_camera_get_frame_rate_bounds};
    switch (setting) {
    case DecimalSetting::ExposureUs:
        return exposure;
    case DecimalSetting::Gain:
        return gain;
    case DecimalSetting::FrameRate:
        return frameRate;
    }
    return exposure;
}

// Writes the value with as many decimals as asked, held to 0 to 12: 2.5 with 1 place gives "2.5",
// with 3 places "2.500".
std::string numberText(double value, int places)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(places, 0, 12), value);
    return text;
}

// For values from the camera, which carry no written precision: up to ten significant digits
// without trailing zeros, so 10.0 gives "10".
std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// "Gain=2.5: the camera set 2 instead (its range is 0 to 10)."
std::string refusal(ArvCamera* camera, const Feature& feature, const Decimal& asked, const double* taken)
{
    std::string text = std::string(feature.key) + '=' + numberText(asked.value, asked.places) + ": ";
    text += taken ? "the camera set " + numberText(*taken) + " instead" : std::string("the camera refused it");
    double min = 0, max = 0;
    // Kept apart from the caller's error: if the range can't be read, the message just goes
    // without it.
    GError* error = nullptr;
    feature.bounds(camera, &min, &max, &error);
    if (!error)
        text += " (its range is " + numberText(min) + " to " + numberText(max) + ')';
    g_clear_error(&error);
    return text + '.';
}

} // namespace

ErrorCode applyDecimal(ArvCamera* camera, DecimalSetting setting, const Decimal& asked, std::string* detail)
{
    const Feature& feature = featureOf(setting);
    GError* error = nullptr;
    feature.set(camera, asked.value, &error);
    if (error) {
        const ErrorCode code = featureErrorCode(error);
        g_clear_error(&error);
        if (detail && code == ErrorCode::FeatureRefused)
            *detail = refusal(camera, feature, asked, nullptr);
        return code;
    }
    const double taken = feature.get(camera, &error);
    if (error) {
        const ErrorCode code = featureErrorCode(error);
        g_clear_error(&error);
        return code;
    }
    if (asked.matches(taken))
        return ErrorCode::None;
    // The camera keeps the value it took; the earlier one is not restored.
    if (detail)
        *detail = refusal(camera, feature, asked, &taken);
    return ErrorCode::FeatureRefused;
}

} // namespace qon
