#pragma once

#include "imaging/controls/ErrorCodes.h"
#include "imaging/core/OutsideEnumeration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qon {

class QonImage;

// What a user can tune while the camera runs. A back end lists those its device offers now;
// the capture control adds the program's own white balance of what is shown.
enum class SettingId {
    ExposureUs,       // number, microseconds
    ExposureAuto,     // choice of autoModeNames
    Gain,             // number, in the unit the device names (dB for most)
    GainAuto,         // choice of autoModeNames
    FrameRateEnable,  // choice of switchNames: whether FrameRate limits the camera
    FrameRate,        // number, frames per second in normal mode
    BlackLevel,       // number
    Gamma,            // number
    BalanceWhiteAuto, // choice of autoModeNames
    BalanceRatioRed,  // number: the camera's own white balance, one ratio per colour
    BalanceRatioGreen,
    BalanceRatioBlue,
    ViewBalanceRed,   // number: the program's gains in what is shown and saved at 8 bits
    ViewBalanceGreen,
    ViewBalanceBlue,
};

// The auto mode that decides a setting's value while it is Continuous, if any.
inline std::optional<SettingId> drivenBy(SettingId id)
{
    switch (id) {
    case SettingId::ExposureUs:
        return SettingId::ExposureAuto;
    case SettingId::Gain:
        return SettingId::GainAuto;
    case SettingId::BalanceRatioRed:
    case SettingId::BalanceRatioGreen:
    case SettingId::BalanceRatioBlue:
        return SettingId::BalanceWhiteAuto;
    case SettingId::ExposureAuto:
    case SettingId::GainAuto:
    case SettingId::FrameRateEnable:
    case SettingId::FrameRate:
    case SettingId::BlackLevel:
    case SettingId::Gamma:
    case SettingId::BalanceWhiteAuto:
    case SettingId::ViewBalanceRed:
    case SettingId::ViewBalanceGreen:
    case SettingId::ViewBalanceBlue:
        return std::nullopt;
    }
    outsideEnumeration();
}

inline bool isAutoMode(SettingId id)
{
    return id == SettingId::ExposureAuto || id == SettingId::GainAuto || id == SettingId::BalanceWhiteAuto;
}

// The program's own white balance, which the capture control keeps, not the device.
inline bool isViewBalance(SettingId id)
{
    return id == SettingId::ViewBalanceRed || id == SettingId::ViewBalanceGreen || id == SettingId::ViewBalanceBlue;
}

// The entries of an auto mode and of an on/off switch, in the device's (and the
// configuration's) own words. A device may offer fewer: a setting lists those it has.
inline constexpr const char* autoModeNames[] = {"Off", "Once", "Continuous"};
inline constexpr const char* switchNames[] = {"Off", "On"};

// One setting as the device reports it now.
struct CameraSetting {
    SettingId id = SettingId::ExposureUs;
    // A choice's entries (value is an index into them); empty for a number.
    std::vector<std::string> choices;
    // A number's range and step (0: any value in the range), and its unit as the device names
    // it; empty for none.
    double minimum = 0.0;
    double maximum = 0.0;
    double increment = 0.0;
    std::string unit;
    // The read-back value.
    double value = 0.0;
    // Whether it can be changed now, and why not when it cannot (locked while streaming, driven
    // by an auto mode), in a few words for the user.
    bool writable = true;
    std::string lockReason;

    bool isChoice() const { return !choices.empty(); }
};

// What a set came to: the value the device reports afterwards, and, when it refused the value
// or kept another, why (FeatureRefused); device failures give their own codes (lost, timeout).
struct SettingOutcome {
    ErrorCode code = ErrorCode::None;
    double value = 0.0;
    std::string reason;
};

// The device's settings: the capture control's side, as the settings window sees it. Calls
// come from one thread and are bounded by the device's timeout.
class IQonCameraSettings {
public:
    virtual ~IQonCameraSettings() = default;

    // Those of the open device; empty when none is open or it has none.
    virtual std::vector<CameraSetting> GetCameraSettings() = 0;
    virtual SettingOutcome SetCameraSetting(SettingId id, double value) = 0;
    // The configuration that was opened, with its setting keys replaced by the values read back
    // now: a file that opens the same device as it is set now. Empty when no device is open.
    virtual std::string GetSettingsConfiguration() = 0;
    // Gives `image` the view balance in force, so a frame already grabbed shows a changed one.
    virtual void ApplyViewBalance(QonImage& image) = 0;
};

} // namespace qon
