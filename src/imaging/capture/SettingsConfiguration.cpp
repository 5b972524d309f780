/*
 * Turns a list of read-back settings into edits for one configuration section, in list order. Each
 * setting that has a configuration key gives one change, holding either its text or no value.
 * Which of the two depends on other entries of the same list, so the mode settings have to be in
 * it as well.
 */
#include "imaging/capture/SettingsConfiguration.h"

#include "imaging/capture/CaptureBackend.h"
#include "imaging/capture/SettingText.h"

#include <algorithm>
#include <string>

namespace qon {
namespace {

const CameraSetting* find(const std::vector<CameraSetting>& settings, SettingId id)
{
    const auto it = std::find_if(settings.begin(), settings.end(), [id](const CameraSetting& s) { return s.id == id; });
    return it == settings.end() ? nullptr : &*it;
}

std::string entryOf(const CameraSetting& s)
{
    // A choice's value is an index into its entries: with choices Off and Continuous, 1 gives
    // Continuous, and an index past the end gives an empty string.
    const auto index = static_cast<std::size_t>(s.value);
    return index < s.choices.size() ? s.choices[index] : std::string();
}

bool reads(const std::vector<CameraSetting>& settings, SettingId id, std::string_view entry)
{
    // A setting the list lacks matches no entry, so a value whose mode is absent is written.
    const CameraSetting* s = find(settings, id);
    return s && entryOf(*s) == entry;
}

// Whether an auto mode (or the frame-rate switch) decides the value of `id` now.
bool driven(const std::vector<CameraSetting>& settings, SettingId id)
{
    if (const std::optional<SettingId> mode = drivenBy(id))
        return reads(settings, *mode, "Continuous");
    return id == SettingId::FrameRate && reads(settings, SettingId::FrameRateEnable, "Off");
}

} // namespace

std::vector<IniChange> settingChanges(std::string_view section, const std::vector<CameraSetting>& settings)
{
    std::vector<IniChange> changes;
    for (const CameraSetting& s : settings) {
        const char* key = CaptureBackend::configurationKey(s.id);
        if (!key)
            continue;
        IniChange change{std::string(section), key, std::nullopt};
        if (!driven(settings, s.id))
            change.value = s.isChoice() ? entryOf(s) : numberText(s.value);
        changes.push_back(std::move(change));
    }
    return changes;
}

} // namespace qon
