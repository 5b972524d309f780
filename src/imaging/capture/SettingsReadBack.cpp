/*
 * Keeps the last known settings in one list and answers from it without asking the device.
 * update() overwrites a value in place, and fill() copies values into an acquisition record,
 * leaving empty what the list lacks. Pointers from find() point into that list, so they must not
 * be kept across replace().
 */
#include "imaging/capture/SettingsReadBack.h"

#include <algorithm>

namespace qon {

const CameraSetting* SettingsReadBack::find(SettingId id) const
{
    const auto at
        = std::find_if(settings_.begin(), settings_.end(), [id](const CameraSetting& s) { return s.id == id; });
    return at == settings_.end() ? nullptr : &*at;
}

void SettingsReadBack::update(SettingId id, double value)
{
    for (CameraSetting& s : settings_)
        if (s.id == id)
            s.value = value;
}

void SettingsReadBack::fill(Acquisition& acquisition) const
{
    const auto valueOf = [this](SettingId id) -> std::optional<double> {
        const CameraSetting* s = find(id);
        return s ? std::optional<double>(s->value) : std::nullopt;
    };
    acquisition.exposureUs = valueOf(SettingId::ExposureUs);
    acquisition.gain = valueOf(SettingId::Gain);
    const CameraSetting* gain = find(SettingId::Gain);
    acquisition.gainUnit = gain ? gain->unit : std::string();
    // A frame rate that is switched off does not pace the camera.
    const CameraSetting* enable = find(SettingId::FrameRateEnable);
    // Without a switch in the list the rate counts as limiting. The sign is tested before the
    // cast, since converting a double such as -1 to an unsigned type is undefined.
    const bool paced = !enable
                       || (enable->value >= 0 && static_cast<std::size_t>(enable->value) < enable->choices.size()
                           && enable->choices[static_cast<std::size_t>(enable->value)] == switchNames[1]);
    acquisition.frameRate = paced ? valueOf(SettingId::FrameRate) : std::nullopt;
    const auto red = valueOf(SettingId::BalanceRatioRed);
    const auto green = valueOf(SettingId::BalanceRatioGreen);
    const auto blue = valueOf(SettingId::BalanceRatioBlue);
    // All three or none: red and green without blue give no white balance.
    acquisition.whiteBalance = red && green && blue ? std::optional(std::array{*red, *green, *blue}) : std::nullopt;
}

} // namespace qon
