/*
 * Presents the three gains of a ViewBalance both as configuration keys and as camera settings. One
 * table ties each setting id and key to its member, and reading, listing, setting and writing all
 * loop over it, so they agree on the channels and their order. The functions keep no state: the
 * caller owns the balance and passes it in.
 */
#include "imaging/capture/ViewBalanceSettings.h"

#include "imaging/capture/SettingText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qon::view_balance {
namespace {

struct Channel {
    SettingId id;
    const char* key;
    // A pointer to member, so that balance.*c.gain reaches the channel's own field without a
    // branch per colour.
    double ViewBalance::*gain;
};

constexpr std::array<Channel, 3> channels{{
    {SettingId::ViewBalanceRed, "WhiteBalanceRed", &ViewBalance::red},
    {SettingId::ViewBalanceGreen, "WhiteBalanceGreen", &ViewBalance::green},
    {SettingId::ViewBalanceBlue, "WhiteBalanceBlue", &ViewBalance::blue},
}};

// Gains are kept to three places, as the window shows them and the file writes them.
double rounded(double gain)
{
    // For example 1.23456 scales to 1234.56, rounds to 1235 and comes back as 1.235.
    return std::round(gain * 1000.0) / 1000.0;
}

} // namespace

ViewBalance read(ConfigReader& reader)
{
    ViewBalance balance;
    for (const Channel& c : channels) {
        // When the reader gives no value, the gain stays as ViewBalance initialises it.
        if (const auto gain = reader.optionalDecimal("Device", c.key, minimumGain, maximumGain))
            balance.*c.gain = gain->value;
    }
    return balance;
}

bool offered(PixelFormat format, const std::vector<CameraSetting>& deviceSettings)
{
    switch (facts(format).layout) {
    case ColourLayout::Mono:
        return false;
    case ColourLayout::Bayer:
        return true;
    case ColourLayout::Rgb:
        // A single balance ratio, of whichever colour, is enough to withhold these settings.
        return std::none_of(deviceSettings.begin(), deviceSettings.end(), [](const CameraSetting& s) {
            return s.id == SettingId::BalanceRatioRed || s.id == SettingId::BalanceRatioGreen
                   || s.id == SettingId::BalanceRatioBlue;
        });
    }
    outsideEnumeration();
}

std::vector<CameraSetting> settings(const ViewBalance& balance)
{
    std::vector<CameraSetting> out;
    for (const Channel& c : channels) {
        CameraSetting s;
        s.id = c.id;
        s.minimum = minimumGain;
        s.maximum = maximumGain;
        // The same step that rounded() keeps.
        s.increment = 0.001;
        s.value = balance.*c.gain;
        out.push_back(s);
    }
    return out;
}

SettingOutcome set(ViewBalance& balance, SettingId id, double value)
{
    for (const Channel& c : channels) {
        if (c.id != id)
            continue;
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The outcome then carries the unchanged gain.
        if (!(value >= minimumGain && value <= maximumGain))
            return {ErrorCode::FeatureRefused, balance.*c.gain, outsideRange(minimumGain, maximumGain)};
        // Both limits are whole thousandths, so rounding cannot push an accepted value past them.
        balance.*c.gain = rounded(value);
        return {ErrorCode::None, balance.*c.gain, {}};
    }
    return {ErrorCode::FeatureRefused, 0.0, "no such setting"};
}

std::vector<IniChange> changes(const ViewBalance& balance)
{
    std::vector<IniChange> out;
    for (const Channel& c : channels)
        out.push_back({"Device", c.key, numberText(balance.*c.gain)});
    return out;
}

} // namespace qon::view_balance
