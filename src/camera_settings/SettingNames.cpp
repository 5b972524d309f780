/*
 * Turns setting identifiers and choice entries into the Japanese text the window shows.
 * settingLabel() joins the name from baseName() with the unit, while entryLabel() translates a few
 * known entries and passes the rest through.
 */
#include "camera_settings/SettingNames.h"

#include "imaging/core/OutsideEnumeration.h"

namespace qon {
namespace {

QString baseName(SettingId id)
{
    // Without a default, compilers that warn about unhandled enumerators point here when a setting
    // is added without a name. A value outside the enumeration falls through to the call below.
    switch (id) {
    case SettingId::ExposureUs:
        return QStringLiteral("露光時間");
    case SettingId::ExposureAuto:
        return QStringLiteral("自動露光");
    case SettingId::Gain:
        return QStringLiteral("ゲイン");
    case SettingId::GainAuto:
        return QStringLiteral("自動ゲイン");
    case SettingId::FrameRateEnable:
        return QStringLiteral("フレームレート制限");
    case SettingId::FrameRate:
        return QStringLiteral("フレームレート");
    case SettingId::BlackLevel:
        return QStringLiteral("黒レベル");
    case SettingId::Gamma:
        return QStringLiteral("ガンマ");
    case SettingId::BalanceWhiteAuto:
        return QStringLiteral("自動ホワイトバランス");
    case SettingId::BalanceRatioRed:
        return QStringLiteral("ホワイトバランス 赤");
    case SettingId::BalanceRatioGreen:
        return QStringLiteral("ホワイトバランス 緑");
    case SettingId::BalanceRatioBlue:
        return QStringLiteral("ホワイトバランス 青");
    case SettingId::ViewBalanceRed:
        return QStringLiteral("赤ゲイン");
    case SettingId::ViewBalanceGreen:
        return QStringLiteral("緑ゲイン");
    case SettingId::ViewBalanceBlue:
        return QStringLiteral("青ゲイン");
    }
    outsideEnumeration();
}

} // namespace

QString settingLabel(const CameraSetting& setting)
{
    const QString name = baseName(setting.id);
    // A gain with the unit "dB" becomes "ゲイン (dB)"; without a unit the brackets are dropped too.
    return setting.unit.empty() ? name : name + QStringLiteral(" (") + QString::fromStdString(setting.unit) + ')';
}

// For display only: the comparison is exact, and an entry not listed here appears as the device
// spells it.
QString entryLabel(const std::string& entry)
{
    if (entry == "Off")
        return QStringLiteral("オフ");
    if (entry == "On")
        return QStringLiteral("オン");
    if (entry == "Once")
        return QStringLiteral("一回");
    if (entry == "Continuous")
        return QStringLiteral("連続");
    return QString::fromStdString(entry);
}

} // namespace qon
