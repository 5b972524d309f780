/*
 * Holds the base class's answer for a back end without camera controls, and the table from setting
 * to key name that back ends share. Neither touches any state.
 */
#include "imaging/capture/CaptureBackend.h"

#include "imaging/core/OutsideEnumeration.h"

namespace qon {

// Pairs with the default settings(), which lists nothing: whatever the id, the answer is a refusal
// with 0.0 as read-back.
SettingOutcome CaptureBackend::set(SettingId, double)
{
    return {ErrorCode::FeatureRefused, 0.0, "the device has no such setting"};
}

const char* CaptureBackend::configurationKey(SettingId id)
{
    switch (id) {
    case SettingId::ExposureUs:
        return "ExposureUs";
    case SettingId::ExposureAuto:
        return "ExposureAuto";
    case SettingId::Gain:
        return "Gain";
    case SettingId::GainAuto:
        return "GainAuto";
    case SettingId::FrameRateEnable:
        return "FrameRateEnable";
    case SettingId::FrameRate:
        return "FrameRate";
    case SettingId::BlackLevel:
        return "BlackLevel";
    case SettingId::Gamma:
        return "Gamma";
    case SettingId::BalanceWhiteAuto:
        return "BalanceWhiteAuto";
    case SettingId::BalanceRatioRed:
        return "BalanceRatioRed";
    case SettingId::BalanceRatioGreen:
        return "BalanceRatioGreen";
    case SettingId::BalanceRatioBlue:
        return "BalanceRatioBlue";
    case SettingId::ViewBalanceRed:
    case SettingId::ViewBalanceGreen:
    case SettingId::ViewBalanceBlue:
        return nullptr; // the capture control's own, in [Device]
    }
    // The switch has no default label, so a compiler that warns of unhandled enumerators can point
    // here when SettingId grows.
    outsideEnumeration();
}

} // namespace qon
