/*
 * Carries camera settings between the configuration, the program and the camera through one table,
 * whose rows tie a setting to its candidate features, its configuration key and its member of
 * GenICamConfig. readSettingKeys fills the config; applySettingKeys then writes it to the camera,
 * except for the frame rate keys, which it only checks and applyFrameRateKeys writes. readSettings
 * and writeSetting look the feature up afresh on each call, so the ranges and locks they use are
 * current. isDeviceFailure separates a refused setting from a camera that fails as a whole, and a
 * reading goes on only after the former.
 */
#include "imaging/backends/genicam/GenICamSettings.h"

#include "imaging/backends/genicam/ArvErrors.h"
#include "imaging/backends/genicam/FeatureEntries.h"
#include "imaging/backends/genicam/GenICamConfig.h"
#include "imaging/capture/CaptureBackend.h"
#include "imaging/capture/SettingText.h"
#include "imaging/core/OutsideEnumeration.h"

#include <arv.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

namespace qon {
namespace {

// Decides which node type describedFeature looks for, which config member a row uses and how a
// value is read and written.
enum class Kind {
    Number,
    AutoMode, // an enumeration of autoModeNames
    Switch,   // a boolean, shown as switchNames
};

// Positions in autoModeNames, as the config's choice members store them; they hold only while that
// array keeps its order. They are not positions in CameraSetting::choices, which leaves out names
// the camera lacks.
constexpr std::size_t autoOff = 0, autoContinuous = 2;

struct Candidate {
    // nullptr marks an unused slot and ends the search in describedFeature, so the used candidates
    // must come first.
    const char* feature = nullptr;
    // The unit shown; nullptr: the one the feature's description names, if any.
    const char* unit = nullptr;
};

// The library's own calls for a setting. The keys that had them before are applied through
// them at open, since they know some makers' variants of the feature.
struct LibraryCalls {
    // checkOffered asks this instead of looking the feature up itself.
    gboolean (*available)(ArvCamera*, GError**);
    void (*set)(ArvCamera*, double, GError**);
    double (*get)(ArvCamera*, GError**);
    // Used only for the range in refusal's message; writeSetting checks against the range of the
    // feature's own node.
    void (*bounds)(ArvCamera*, double*, double*, GError**);
};

const LibraryCalls exposureCalls{arv_camera_is_exposure_time_available, arv_camera_set_exposure_time,
                                 arv_camera_get_exposure_time, arv_camera_get_exposure_time_bounds};
const LibraryCalls gainCalls{arv_camera_is_gain_available, arv_camera_set_gain, arv_camera_get_gain,
                             arv_camera_get_gain_bounds};
const LibraryCalls frameRateCalls{arv_camera_is_frame_rate_available, arv_camera_set_frame_rate,
                                  arv_camera_get_frame_rate, arv_camera_get_frame_rate_bounds};

struct Row {
    SettingId id;
    Kind kind;
    // For the detail of a camera that lacks it: "The camera has no exposure time (ExposureUs)."
    const char* what;
    // In the order the library prefers them: a number takes the first that is a float, else
    // the first that is an integer, as the library's own calls do.
    std::array<Candidate, 3> candidates;
    // The entry of BalanceRatioSelector that the feature is read and set through, if any.
    const char* selectorEntry = nullptr;
    // What the configuration key may give, before the camera's own range.
    double keyMin = 0.0;
    double keyMax = 0.0;
    // A Number row fills this pointer and the other kinds fill `choice`. The pointer that the kind
    // calls for is used without a null check, so a new row must fill the right one.
    std::optional<Decimal> GenICamConfig::*number = nullptr;
    std::optional<std::size_t> GenICamConfig::*choice = nullptr;
    // nullptr: applyNumber and checkOffered work on the feature's node directly, as writeSetting
    // does for every row.
    const LibraryCalls* library = nullptr;
};

// The three balance ratios share one feature, and this selector decides which colour it stands for
// at the moment. It is state in the camera, so it must be set before each ratio is read or
// written.
constexpr const char* balanceSelector = "BalanceRatioSelector";

// In SettingId order. GainSelector and BlackLevelSelector are left as the camera has them, as
// the library's own calls do.
const Row rows[] = {
    {.id = SettingId::ExposureUs,
     .kind = Kind::Number,
     .what = "exposure time",
     .candidates = {{{"ExposureTime", "µs"}, {"ExposureTimeAbs", "µs"}}},
     .keyMin = 0.0,
     .keyMax = 1e9,
     .number = &GenICamConfig::exposureUs,
     .library = &exposureCalls},
    {.id = SettingId::ExposureAuto,
     .kind = Kind::AutoMode,
     .what = "automatic exposure",
     .candidates = {{{"ExposureAuto"}}},
     .choice = &GenICamConfig::exposureAuto},
    {.id = SettingId::Gain,
     .kind = Kind::Number,
     .what = "gain",
     .candidates = {{{"Gain", "dB"}, {"GainRaw", ""}, {"GainAbs", "dB"}}},
     .keyMin = -1e6,
     .keyMax = 1e6,
     .number = &GenICamConfig::gain,
     .library = &gainCalls},
    {.id = SettingId::GainAuto,
     .kind = Kind::AutoMode,
     .what = "automatic gain",
     .candidates = {{{"GainAuto"}}},
     .choice = &GenICamConfig::gainAuto},
    {.id = SettingId::FrameRateEnable,
     .kind = Kind::Switch,
     .what = "frame rate switch",
     .candidates = {{{"AcquisitionFrameRateEnable"}}},
     .choice = &GenICamConfig::frameRateEnable},
    {.id = SettingId::FrameRate,
     .kind = Kind::Number,
     .what = "frame rate",
     .candidates = {{{"AcquisitionFrameRate", "fps"}, {"AcquisitionFrameRateAbs", "fps"}}},
     .keyMin = 1e-3,
     .keyMax = 1e6,
     .number = &GenICamConfig::frameRate,
     .library = &frameRateCalls},
    {.id = SettingId::BlackLevel,
     .kind = Kind::Number,
     .what = "black level",
     .candidates = {{{"BlackLevel"}, {"BlackLevelRaw"}}},
     .keyMin = -1e6,
     .keyMax = 1e6,
     .number = &GenICamConfig::blackLevel},
    {.id = SettingId::Gamma,
     .kind = Kind::Number,
     .what = "gamma",
     .candidates = {{{"Gamma"}}},
     .keyMin = 0.0,
     .keyMax = 1e3,
     .number = &GenICamConfig::gamma},
    {.id = SettingId::BalanceWhiteAuto,
     .kind = Kind::AutoMode,
     .what = "automatic white balance",
     .candidates = {{{"BalanceWhiteAuto"}}},
     .choice = &GenICamConfig::balanceWhiteAuto},
    {.id = SettingId::BalanceRatioRed,
     .kind = Kind::Number,
     .what = "red balance ratio",
     .candidates = {{{"BalanceRatio"}, {"BalanceRatioAbs"}}},
     .selectorEntry = "Red",
     .keyMin = 0.0,
     .keyMax = 1e3,
     .number = &GenICamConfig::balanceRatioRed},
    {.id = SettingId::BalanceRatioGreen,
     .kind = Kind::Number,
     .what = "green balance ratio",
     .candidates = {{{"BalanceRatio"}, {"BalanceRatioAbs"}}},
     .selectorEntry = "Green",
     .keyMin = 0.0,
     .keyMax = 1e3,
     .number = &GenICamConfig::balanceRatioGreen},
    {.id = SettingId::BalanceRatioBlue,
     .kind = Kind::Number,
     .what = "blue balance ratio",
     .candidates = {{{"BalanceRatio"}, {"BalanceRatioAbs"}}},
     .selectorEntry = "Blue",
     .keyMin = 0.0,
     .keyMax = 1e3,
     .number = &GenICamConfig::balanceRatioBlue},
};

// nullptr for the program's own settings, which no feature holds.
const Row* rowOf(SettingId id)
{
    const auto found = std::find_if(std::begin(rows), std::end(rows), [id](const Row& row) { return row.id == id; });
    return found == std::end(rows) ? nullptr : found;
}

// For ids that must have a row, such as an auto mode that drives another setting; an id without
// one ends in outsideEnumeration().
const Row& rowOfFeature(SettingId id)
{
    if (const Row* row = rowOf(id))
        return *row;
    outsideEnumeration();
}

std::string keyOf(const Row& row)
{
    return CaptureBackend::configurationKey(row.id);
}

// The order of these names is what the config's choice indices count in, for reading a key and for
// applying it. Meant for choice rows only: a Number row would get the auto mode names.
std::span<const char* const> namesOf(const Row& row)
{
    return row.kind == Kind::Switch ? std::span<const char* const>(switchNames)
                                    : std::span<const char* const>(autoModeNames);
}

// A number to the places the configuration wrote it with, and one for a message: ten digits at
// most, which is what a camera's odd value (30.0003 for 30) needs to be seen.
std::string placesText(double value, int places)
{
    // The widest key range in the table reaches 1e9, so the longest text is 10 digits, a point and
    // 12 places, 23 characters, well within the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(places, 0, 12), value);
    return text;
}

std::string messageText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Drops a failed call's error and gives its code.
ErrorCode takeError(GError*& error)
{
    // The code must be taken before the error is cleared. Clearing also resets the caller's
    // pointer to null, so it can be passed to another library call.
    const ErrorCode code = featureErrorCode(error);
    g_clear_error(&error);
    return code;
}

// Keeps a call's error in `error` when it is the camera's; one of the description's (a
// property it leaves out) is dropped, and the call's default stands.
void keepDeviceError(GError* local, GError** error)
{
    // Takes ownership of `local` on every path: it is either handed on or freed.
    if (!local)
        return;
    // The first device error wins, since GLib does not allow an error to be written over one that
    // is already set.
    if (isDeviceFailure(featureErrorCode(local)) && !*error)
        g_propagate_error(error, local);
    else
        g_error_free(local);
}

// One of a row's candidates, as the camera's description has it.
struct Feature {
    // Belongs to the device's description, which outlives its use here; nothing in this code
    // releases it.
    ArvGcNode* node = nullptr;
    const Candidate* candidate = nullptr;

    ArvGcFeatureNode* featureNode() const { return ARV_GC_FEATURE_NODE(node); }
    bool isFloat() const { return ARV_IS_GC_FLOAT(node); }
};

// The library's type checks are macros; this function and the three after it wrap them so that
// describedFeature can pass a check as a function pointer.
bool isFloatNode(ArvGcNode* node)
{
    return ARV_IS_GC_FLOAT(node);
}

bool isIntegerNode(ArvGcNode* node)
{
    // In the library an enumeration also passes as an integer, so it has to be ruled out, or a
    // number could be written to a list of named entries.
    return ARV_IS_GC_INTEGER(node) && !ARV_IS_GC_ENUMERATION(node);
}

bool isEnumerationNode(ArvGcNode* node)
{
    return ARV_IS_GC_ENUMERATION(node);
}

bool isBooleanNode(ArvGcNode* node)
{
    return ARV_IS_GC_BOOLEAN(node);
}

// Looks only at what the description contains, not at whether the feature can be used at the
// moment; offeredFeature adds that. nullopt means that no candidate exists with a node type that
// fits the row's kind.
std::optional<Feature> describedFeature(ArvCamera* camera, const Row& row)
{
    ArvDevice* device = arv_camera_get_device(camera);
    const auto first = [&](bool (*is)(ArvGcNode*)) -> std::optional<Feature> {
        for (const Candidate& candidate : row.candidates) {
            if (!candidate.feature)
                break;
            ArvGcNode* node = arv_device_get_feature(device, candidate.feature);
            if (ARV_IS_GC_FEATURE_NODE(node) && is(node))
                return Feature{node, &candidate};
        }
        return std::nullopt;
    };
    switch (row.kind) {
    case Kind::Number:
        // The float search runs through all candidates before the integer search starts. A camera
        // with an integer GainRaw and a float GainAbs thus gets GainAbs, although GainRaw stands
        // earlier in the row.
        if (std::optional<Feature> found = first(isFloatNode))
            return found;
        return first(isIntegerNode);
    case Kind::AutoMode:
        return first(isEnumerationNode);
    case Kind::Switch:
        return first(isBooleanNode);
    }
    outsideEnumeration();
}

std::vector<std::string> entriesOf(ArvGcNode* enumeration, GError** error)
{
    guint count = 0;
    // The library allocates the array but keeps the strings, so the names are copied and only the
    // array is freed. A failed call gives a null array, which becomes an empty list with `error`
    // set.
    const char** names = arv_gc_enumeration_dup_available_string_values(ARV_GC_ENUMERATION(enumeration), &count, error);
    std::vector<std::string> entries(names, names + (names ? count : 0));
    g_free(names);
    return entries;
}

bool contains(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The feature of `row` if the camera offers it now; a balance ratio's entry is selected.
std::optional<Feature> offeredFeature(ArvCamera* camera, const Row& row, GError** error)
{
    // `error` must point to a null GError, since it is dereferenced after the calls. An empty
    // result has two meanings, not offered or a failed call, and the caller tells them apart by
    // `*error`.
    const std::optional<Feature> found = describedFeature(camera, row);
    if (!found)
        return std::nullopt;
    if (row.selectorEntry) {
        ArvGcNode* selector = arv_device_get_feature(arv_camera_get_device(camera), balanceSelector);
        if (!ARV_IS_GC_ENUMERATION(selector) || !contains(entriesOf(selector, error), row.selectorEntry) || *error)
            return std::nullopt;
        // The selection stays in the camera after the return, and the feature found refers to this
        // colour only until another balance row is looked up. Callers therefore finish with one
        // row before they turn to the next.
        arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(selector), row.selectorEntry, error);
        if (*error)
            return std::nullopt;
    }
    // Availability is asked only of an implemented feature: the first is whether the camera has it
    // at all, the second whether its present state allows it.
    if (!arv_gc_feature_node_is_implemented(found->featureNode(), error) || *error)
        return std::nullopt;
    if (!arv_gc_feature_node_is_available(found->featureNode(), error) || *error)
        return std::nullopt;
    return found;
}

double numberValue(const Feature& feature, GError** error)
{
    if (feature.isFloat())
        return arv_gc_float_get_value(ARV_GC_FLOAT(feature.node), error);
    // A double holds integers exactly only up to 2^53; larger values come back rounded.
    return static_cast<double>(arv_gc_integer_get_value(ARV_GC_INTEGER(feature.node), error));
}

// An unbounded side keeps the largest finite double, so comparisons need no special case: any
// finite value passes it, while infinity and NaN do not.
struct Range {
    double minimum = -DBL_MAX;
    double maximum = DBL_MAX;
    double increment = 0.0; // 0: none
};

// What the description does not bound stays unbounded.
Range rangeOf(const Feature& feature, GError** error)
{
    Range range;
    // Each query starts with a null `local`, as GLib requires; exchanging it away after every call
    // ensures that. One missing property therefore does not stop the others from being read.
    GError* local = nullptr;
    if (feature.isFloat()) {
        ArvGcFloat* number = ARV_GC_FLOAT(feature.node);
        const double minimum = arv_gc_float_get_min(number, &local);
        if (!local)
            range.minimum = minimum;
        keepDeviceError(std::exchange(local, nullptr), error);
        const double maximum = arv_gc_float_get_max(number, &local);
        if (!local)
            range.maximum = maximum;
        keepDeviceError(std::exchange(local, nullptr), error);
        // The library's word for "no increment" is the smallest double.
        const double increment = arv_gc_float_get_inc(number, &local);
        if (!local && increment > DBL_MIN)
            range.increment = increment;
        keepDeviceError(std::exchange(local, nullptr), error);
        return range;
    }
    ArvGcInteger* number = ARV_GC_INTEGER(feature.node);
    const gint64 minimum = arv_gc_integer_get_min(number, &local);
    // The extreme 64-bit values count as "no bound" and leave the side unbounded, as a failed
    // query does.
    if (!local && minimum != G_MININT64)
        range.minimum = static_cast<double>(minimum);
    keepDeviceError(std::exchange(local, nullptr), error);
    const gint64 maximum = arv_gc_integer_get_max(number, &local);
    if (!local && maximum != G_MAXINT64)
        range.maximum = static_cast<double>(maximum);
    keepDeviceError(std::exchange(local, nullptr), error);
    const gint64 increment = arv_gc_integer_get_inc(number, &local);
    // Integers move by at least 1, so a missing, failed, zero or negative increment becomes 1, and
    // setNumber never divides by zero.
    range.increment = !local && increment > 1 ? static_cast<double>(increment) : 1.0;
    keepDeviceError(std::exchange(local, nullptr), error);
    return range;
}

std::string unitOf(const Feature& feature)
{
    // An empty text in the table is an answer too: GainRaw is shown without a unit, and the
    // description is not asked.
    if (feature.candidate->unit)
        return feature.candidate->unit;
    const char* unit = feature.isFloat() ? arv_gc_float_get_unit(ARV_GC_FLOAT(feature.node))
                                         : arv_gc_integer_get_unit(ARV_GC_INTEGER(feature.node));
    return unit ? unit : "";
}

// An integer feature takes the step of its range nearest to `value`; a float feature takes
// `value` as it is, and the camera keeps what it can.
void setNumber(const Feature& feature, double value, const Range& range, GError** error)
{
    if (feature.isFloat()) {
        arv_gc_float_set_value(ARV_GC_FLOAT(feature.node), value, error);
        return;
    }
    // Steps count from the minimum, not from zero. An unbounded minimum is still a finite double,
    // so it is the magnitude test that catches it and counts from 0 instead.
    const double base = std::isfinite(range.minimum) && std::fabs(range.minimum) < 9e15 ? range.minimum : 0.0;
    const double step = std::max(range.increment, 1.0);
    // With minimum 4, step 4 and maximum 18, a value of 18 is 3.5 steps up; it rounds to 4 steps
    // and gives 20. That is above the maximum, so one step is taken off and 16 is written.
    double stepped = base + std::round((value - base) / step) * step;
    if (stepped > range.maximum)
        stepped -= step;
    arv_gc_integer_set_value(ARV_GC_INTEGER(feature.node), static_cast<gint64>(std::llround(stepped)), error);
}

// The choice's entries that the camera offers now, in the program's order.
std::vector<std::string> choicesOf(const Row& row, const Feature& feature, GError** error)
{
    // A switch offers both names, off first, so its value 0 or 1 is also its index here.
    if (row.kind == Kind::Switch)
        return {std::begin(switchNames), std::end(switchNames)};
    const std::vector<std::string> offered = entriesOf(feature.node, error);
    std::vector<std::string> choices;
    // The result can be shorter than autoModeNames. A camera that offers only the names at 0 and 2
    // has Continuous at index 1 of its choices, so the index must be turned back into a name
    // through this same list.
    for (const char* name : autoModeNames)
        if (contains(offered, name))
            choices.emplace_back(name);
    return choices;
}

// The entry the camera has now, or nullopt when it is none of `choices`.
std::optional<std::size_t> currentChoice(const Row& row, const Feature& feature,
                                         const std::vector<std::string>& choices, GError** error)
{
    std::string entry;
    if (row.kind == Kind::Switch) {
        entry = switchNames[arv_gc_boolean_get_value(ARV_GC_BOOLEAN(feature.node), error) ? 1 : 0];
    } else if (const char* name = arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(feature.node), error)) {
        entry = name;
    }
    // A null name leaves `entry` empty, and an entry the program does not know is not found
    // either; both give nullopt without an error.
    const auto at = std::find(choices.begin(), choices.end(), entry);
    if (*error || at == choices.end())
        return std::nullopt;
    return static_cast<std::size_t>(at - choices.begin());
}

// Whether the auto mode that drives `row` is Continuous now.
bool drivenNow(ArvCamera* camera, const Row& row, GError** error)
{
    // Only Continuous counts as driving: in any other mode, or on a camera without the mode, the
    // setting stays open to the user.
    if (!drivenBy(row.id))
        return false;
    const std::optional<Feature> mode = offeredFeature(camera, rowOfFeature(*drivenBy(row.id)), error);
    if (!mode)
        return false;
    // The cast relies on drivenBy naming an AutoMode row, whose feature is always an enumeration
    // node.
    const char* entry = arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(mode->node), error);
    return entry && std::strcmp(entry, autoModeNames[autoContinuous]) == 0;
}

// `row`'s setting as the camera has it now; nullopt when the camera does not offer it now, or
// when a call failed (then `error` says why). `found` takes its feature.
std::optional<CameraSetting> readSetting(ArvCamera* camera, const Row& row, std::optional<Feature>& found,
                                         GError** error)
{
    // `found` is handed out so that writeSetting can write through the same node, with a balance
    // ratio's colour still selected.
    found = offeredFeature(camera, row, error);
    if (!found)
        return std::nullopt;
    CameraSetting setting;
    setting.id = row.id;
    if (row.kind == Kind::Number) {
        const Range range = rangeOf(*found, error);
        setting.minimum = range.minimum;
        setting.maximum = range.maximum;
        setting.increment = range.increment;
        setting.unit = unitOf(*found);
        if (!*error)
            setting.value = numberValue(*found, error);
    } else {
        setting.choices = choicesOf(row, *found, error);
        // The value is an index into setting.choices, the list the camera offers now, and not into
        // autoModeNames.
        const std::optional<std::size_t> current = *error ? std::nullopt : currentChoice(row, *found, setting.choices, error);
        // Neither shown nor written back: the program has no word for the camera's own entry.
        if (!current)
            return std::nullopt;
        setting.value = static_cast<double>(*current);
    }
    if (*error)
        return std::nullopt;
    // The first reason that applies is the one shown, from the most lasting to the most passing:
    // read-only, locked, then driven by an auto mode. The camera is asked about the mode only if
    // the first two do not apply.
    if (arv_gc_feature_node_get_actual_access_mode(found->featureNode()) == ARV_GC_ACCESS_MODE_RO)
        setting.lockReason = "read-only on this camera";
    else if (arv_gc_feature_node_is_locked(found->featureNode(), error))
        setting.lockReason = "locked while the camera streams";
    else if (!*error && drivenNow(camera, row, error))
        setting.lockReason = "set by " + keyOf(rowOfFeature(*drivenBy(row.id)));
    // The lock checks can fail as well; a setting whose lock is unknown is not returned, since it
    // would otherwise seem writable.
    if (*error)
        return std::nullopt;
    setting.writable = setting.lockReason.empty();
    return setting;
}


// A frame rate limits the camera only while its switch is on, where it has one.
void enableFrameRate(ArvCamera* camera, GError** error)
{
    const std::optional<Feature> enable = offeredFeature(camera, rowOfFeature(SettingId::FrameRateEnable), error);
    // A switch the camera lacks or does not let anyone write is no error: the rate is then written
    // without it.
    if (!enable || *error || arv_gc_feature_node_get_actual_access_mode(enable->featureNode()) == ARV_GC_ACCESS_MODE_RO)
        return;
    // Written only when it is off, which spares the camera a needless write.
    if (!arv_gc_boolean_get_value(ARV_GC_BOOLEAN(enable->node), error) && !*error)
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(enable->node), TRUE, error);
}

// "Gain=2.5: the camera set 2 instead (its range is 0 to 10)."
std::string refusal(ArvCamera* camera, const Row& row, const Decimal& asked, const double* taken)
{
    // The asked value appears with the places it was written with, so the user recognises the line
    // of the configuration. `taken` is null when the write itself failed, and otherwise holds the
    // value read back.
    std::string text = keyOf(row) + '=' + placesText(asked.value, asked.places) + ": ";
    text += taken ? "the camera set " + messageText(*taken) + " instead" : std::string("the camera refused it");
    double min = 0, max = 0;
    GError* error = nullptr;
    if (row.library) {
        row.library->bounds(camera, &min, &max, &error);
    } else if (const std::optional<Feature> feature = offeredFeature(camera, row, &error); feature && !error) {
        const Range range = rangeOf(*feature, &error);
        min = range.minimum;
        max = range.maximum;
    }
    // The range is an extra: if reading it fails, the message goes out without it and the error is
    // dropped.
    if (!error)
        text += " (its range is " + messageText(min) + " to " + messageText(max) + ')';
    g_clear_error(&error);
    return text + '.';
}

// Whether the camera offers `row`'s setting now (a balance ratio's entry is then selected);
// a camera that does not answer is a failure.
ErrorCode checkOffered(ArvCamera* camera, const Row& row, std::string* detail)
{
    // A call that fails without being a device failure counts as "not offered": it falls through
    // to the same message. `detail` may be null when the caller wants only the code.
    GError* error = nullptr;
    const bool offered = row.library ? row.library->available(camera, &error) != FALSE
                                     : offeredFeature(camera, row, &error).has_value();
    if (error) {
        const ErrorCode code = takeError(error);
        if (isDeviceFailure(code))
            return code;
    } else if (offered) {
        return ErrorCode::None;
    }
    if (detail)
        *detail = "The camera has no " + std::string(row.what) + " (" + keyOf(row) + ").";
    return ErrorCode::FeatureRefused;
}

// Success means more than a write without an error: the value is read back and must match what was
// asked. A camera that quietly adjusts the value is reported as a refusal, with the value it took.
ErrorCode applyNumber(ArvCamera* camera, const Row& row, const Decimal& asked, std::string* detail)
{
    GError* error = nullptr;
    double taken = 0.0;
    if (row.library) {
        row.library->set(camera, asked.value, &error);
        if (!error)
            taken = row.library->get(camera, &error);
    } else if (const std::optional<Feature> feature = offeredFeature(camera, row, &error); feature && !error) {
        const Range range = rangeOf(*feature, &error);
        if (!error)
            setNumber(*feature, asked.value, range, &error);
        if (!error)
            taken = numberValue(*feature, &error);
    } else if (!error) {
        // No error and no feature: checkOffered words the message for a setting the camera lacks.
        return checkOffered(camera, row, detail);
    }
    if (error) {
        const ErrorCode code = takeError(error);
        // A device failure leaves `detail` untouched, and the camera is not asked for its range.
        if (detail && code == ErrorCode::FeatureRefused)
            *detail = refusal(camera, row, asked, nullptr);
        return code;
    }
    if (asked.matches(taken))
        return ErrorCode::None;
    if (detail)
        *detail = refusal(camera, row, asked, &taken);
    return ErrorCode::FeatureRefused;
}

// `index` counts in namesOf(row), as the config stores it, and is not checked here. Unlike
// writeSetting, it needs no list of current choices, because it goes from the index straight to
// the name.
ErrorCode applyChoice(ArvCamera* camera, const Row& row, std::size_t index, std::string* detail)
{
    GError* error = nullptr;
    const std::optional<Feature> feature = offeredFeature(camera, row, &error);
    if (error)
        return takeError(error);
    if (!feature)
        return checkOffered(camera, row, detail);
    const char* entry = namesOf(row)[index];
    if (row.kind == Kind::Switch) {
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(feature->node), index == 1, &error);
    } else {
        const std::vector<std::string> offered = entriesOf(feature->node, &error);
        // Checked before the write so that the message can list the entries the camera does have.
        if (!error && !contains(offered, entry)) {
            if (detail)
                *detail = "The camera has no " + std::string(row.what) + ' ' + entry + " (" + keyOf(row) + ")"
                          + (offered.empty() ? "." : "; it has " + joined(offered) + '.');
            return ErrorCode::FeatureRefused;
        }
        if (!error)
            arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(feature->node), entry, &error);
    }
    if (!error)
        return ErrorCode::None;
    // The message is built while `error` still exists; takeError in the last line frees it.
    if (detail && featureErrorCode(error) == ErrorCode::FeatureRefused) {
        *detail = "The camera refused " + keyOf(row) + '=' + entry + '.';
        if (error->message && *error->message)
            *detail += std::string("\n") + error->message;
    }
    return takeError(error);
}

// The user's value of a setting that an auto mode drives: the mode goes off first, where the
// camera has one.
void turnAutoModeOff(ArvCamera* camera, const Row& row)
{
    // A failure here is dropped on purpose of the flow: applyNumber comes next, and its own write
    // and read-back decide whether the key took effect.
    if (!drivenBy(row.id))
        return;
    GError* error = nullptr;
    if (const std::optional<Feature> mode = offeredFeature(camera, rowOfFeature(*drivenBy(row.id)), &error); mode && !error)
        arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(mode->node), autoModeNames[autoOff], &error);
    g_clear_error(&error);
}

// applySettingKeys only checks that the camera offers these two; applyFrameRateKeys writes them.
bool appliedWithTheTriggerMode(const Row& row)
{
    return row.id == SettingId::FrameRate || row.id == SettingId::FrameRateEnable;
}

// Needs a set error, which it consumes. For a refusal, `value` is what the setting holds now; for
// a device failure nothing is known of the camera, so the outcome carries only the code.
SettingOutcome failed(GError*& error, double value)
{
    // Copied first, because takeError frees the message.
    const std::string message = error->message ? error->message : "";
    const ErrorCode code = takeError(error);
    if (isDeviceFailure(code))
        return {code, 0.0, {}};
    return {code, value, message.empty() ? "the camera refused it" : "the camera refused it: " + message};
}

} // namespace

// Every code other than None and FeatureRefused counts, so a new error code is a device failure
// unless it is added here.
bool isDeviceFailure(ErrorCode code)
{
    return code != ErrorCode::None && code != ErrorCode::FeatureRefused;
}

// Number keys are held to the row's wide limits; the camera's real range is not known yet and is
// checked when the key is applied. A key that is absent leaves its member empty, and such a
// setting is not touched at open.
void readSettingKeys(ConfigReader& reader, GenICamConfig& config)
{
    for (const Row& row : rows) {
        const char* key = CaptureBackend::configurationKey(row.id);
        if (row.kind == Kind::Number) {
            config.*row.number = reader.optionalDecimal("GenICam", key, row.keyMin, row.keyMax);
            continue;
        }
        // A default that no name can have as its index, so an absent key differs from the first
        // name, whose index is 0.
        constexpr std::size_t none = SIZE_MAX;
        const std::size_t index = reader.entry("GenICam", key, namesOf(row), none);
        config.*row.choice = index == none ? std::nullopt : std::optional<std::size_t>(index);
    }
}

// Works in three passes, and the order matters: modes to be off, then numbers, then the other
// modes. With a number and Continuous both given, the number is written while its mode is off, and
// only then does the mode start. The first failure ends the work, and what was written before it
// stays in the camera.
ErrorCode applySettingKeys(ArvCamera* camera, const GenICamConfig& config, std::string& detail)
{
    for (const Row& row : rows) {
        if (row.kind == Kind::AutoMode && config.*row.choice == autoOff)
            if (const ErrorCode code = applyChoice(camera, row, autoOff, &detail); code != ErrorCode::None)
                return code;
    }
    for (const Row& row : rows) {
        // Auto modes are never "given" in this pass; the first and last passes deal with them.
        const bool given = row.kind == Kind::Number ? (config.*row.number).has_value()
                                                    : row.kind == Kind::Switch && (config.*row.choice).has_value();
        if (!given)
            continue;
        // Switches and the frame rate stop after this check, so a key the camera lacks is reported
        // here although its value is written later.
        if (const ErrorCode code = checkOffered(camera, row, &detail); code != ErrorCode::None)
            return code;
        if (row.kind != Kind::Number || appliedWithTheTriggerMode(row))
            continue;
        // Needed even when the configuration names no mode: the camera may still have one on from
        // earlier, and it would change or block the number.
        turnAutoModeOff(camera, row);
        if (const ErrorCode code = applyNumber(camera, row, *(config.*row.number), &detail); code != ErrorCode::None)
            return code;
    }
    for (const Row& row : rows) {
        const std::optional<std::size_t> mode = row.kind == Kind::AutoMode ? config.*row.choice : std::nullopt;
        // Off was applied in the first pass.
        if (mode && *mode != autoOff)
            if (const ErrorCode code = applyChoice(camera, row, *mode, &detail); code != ErrorCode::None)
                return code;
    }
    return ErrorCode::None;
}

// With a frame rate given and the switch set to off, the rate is written first and the switch
// still ends off; the other order would leave it on. `detail` may be null.
ErrorCode applyFrameRateKeys(ArvCamera* camera, const GenICamConfig& config, std::string* detail)
{
    // The library's frame-rate call turns the camera's frame rate switch on: the switch after it.
    if (config.frameRate)
        if (const ErrorCode code = applyNumber(camera, rowOfFeature(SettingId::FrameRate), *config.frameRate, detail);
            code != ErrorCode::None)
            return code;
    if (config.frameRateEnable)
        return applyChoice(camera, rowOfFeature(SettingId::FrameRateEnable), *config.frameRateEnable, detail);
    return ErrorCode::None;
}

// Appends to `settings` in table order without clearing it. After a device failure it still holds
// the settings read before that.
ErrorCode readSettings(ArvCamera* camera, std::vector<CameraSetting>& settings)
{
    for (const Row& row : rows) {
        GError* error = nullptr;
        std::optional<Feature> found;
        std::optional<CameraSetting> setting = readSetting(camera, row, found, &error);
        if (error) {
            // One whose description this program cannot follow is left out; a camera that does
            // not answer ends the reading.
            if (const ErrorCode code = takeError(error); isDeviceFailure(code))
                return code;
            continue;
        }
        if (setting)
            settings.push_back(std::move(*setting));
    }
    return ErrorCode::None;
}

// Reads the setting, checks the value against that reading, writes, then reads again. The outcome
// carries what the camera holds, not what was asked.
SettingOutcome writeSetting(ArvCamera* camera, SettingId id, double value)
{
    const Row* row = rowOf(id);
    // Separates a feature that the description lacks altogether from one that exists but is not
    // offered at present, which is answered further down.
    if (!row || !describedFeature(camera, *row))
        return {ErrorCode::FeatureRefused, 0.0, "the camera has no such setting"};
    GError* error = nullptr;
    std::optional<Feature> feature;
    const std::optional<CameraSetting> now = readSetting(camera, *row, feature, &error);
    if (error)
        return failed(error, 0.0);
    if (!now)
        return {ErrorCode::FeatureRefused, 0.0, "the camera does not offer it now"};
    if (!now->writable)
        return {ErrorCode::FeatureRefused, now->value, now->lockReason};
    if (now->isChoice()) {
        // Accepts whole indices into the current choices: with two choices 0 and 1 pass, while 2,
        // 0.5 and NaN do not. The test is negated because every comparison with NaN is false.
        if (!(value >= 0.0 && value < static_cast<double>(now->choices.size())) || value != std::floor(value))
            return {ErrorCode::FeatureRefused, now->value, "no such choice"};
        const std::string& entry = now->choices[static_cast<std::size_t>(value)];
        if (row->kind == Kind::Switch)
            arv_gc_boolean_set_value(ARV_GC_BOOLEAN(feature->node), entry == switchNames[1], &error);
        else
            arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(feature->node), entry.c_str(), &error);
    } else {
        // Checked here, not left to the camera: an out-of-range value is never written.
        if (!(value >= now->minimum && value <= now->maximum))
            return {ErrorCode::FeatureRefused, now->value, outsideRange(now->minimum, now->maximum)};
        // Comes after the range check, so a value that is refused there does not turn the switch
        // on.
        if (row->id == SettingId::FrameRate)
            enableFrameRate(camera, &error);
        if (!error)
            setNumber(*feature, value, Range{now->minimum, now->maximum, now->increment}, &error);
    }
    if (error) {
        // What a camera that refused keeps; one that does not answer is not asked again.
        double kept = now->value;
        if (!isDeviceFailure(featureErrorCode(error))) {
            // The second reading needs its own error pointer, since `error` still holds the
            // refusal to be reported. If this reading fails too, the value from before the write
            // stands.
            GError* ignored = nullptr;
            std::optional<Feature> again;
            if (const std::optional<CameraSetting> after = readSetting(camera, *row, again, &ignored))
                kept = after->value;
            g_clear_error(&ignored);
        }
        return failed(error, kept);
    }
    // The camera may keep another value than the one written: the integer feature in setNumber's
    // example is asked for 18 and reports 16, and 16 is what the caller gets.
    const std::optional<CameraSetting> after = readSetting(camera, *row, feature, &error);
    if (error)
        return failed(error, now->value);
    if (!after)
        return {ErrorCode::FeatureRefused, now->value, "the camera does not offer it now"};
    return {ErrorCode::None, after->value, {}};
}

} // namespace qon
