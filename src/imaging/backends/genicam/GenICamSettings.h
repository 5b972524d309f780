#pragma once

#include "imaging/capture/ConfigReader.h"
#include "imaging/controls/CameraSettings.h"
#include "imaging/controls/ErrorCodes.h"

#include <string>
#include <vector>

// The library's camera type, declared here so that this header stays free of its headers.
typedef struct _ArvCamera ArvCamera;

namespace qon {

struct GenICamConfig;

// The camera settings through the camera's GenICam features: one table gives each setting's
// features, its key and the auto mode that drives it, for the configuration read at open and
// for the settings changed while the camera runs.

// Reads the settings' keys of [GenICam]; problems go to the reader's error.
void readSettingKeys(ConfigReader& reader, GenICamConfig& config);

// At open, before the trigger mode: the keys that `config` gives, but the frame rate and its
// switch, in an order that never writes a value while its auto mode drives it: auto modes that
// are Off, the values (each turning its auto mode off), then auto modes that are Once or
// Continuous. A value is read back after it is set, since a camera whose feature is an integer
// (or moves in steps) keeps another value without a word, and the library skips some values
// (a negative gain, a zero exposure) without one. FeatureRefused when the camera lacks a
// setting or does not take a value to its written precision, with `detail` naming the key, the
// value, what the camera set and its range. Other codes for calls that failed otherwise.
ErrorCode applySettingKeys(ArvCamera* camera, const GenICamConfig& config, std::string& detail);

// The frame rate and its switch, for normal mode; the library's frame-rate call turns the
// frame trigger off as a side effect, so this comes before any trigger setting. `detail`, when
// given, as for applySettingKeys.
ErrorCode applyFrameRateKeys(ArvCamera* camera, const GenICamConfig& config, std::string* detail);

// The settings the camera offers now, in SettingId order, into `settings`. A setting the camera
// lacks, does not offer now, or whose description cannot be read is left out. The code of a
// camera that failed to answer, when one did.
ErrorCode readSettings(ArvCamera* camera, std::vector<CameraSetting>& settings);

// Sets one setting while the camera runs and reads it back; as CaptureBackend::set, but a value
// that the camera keeps otherwise (the nearest step it has) is taken: the read-back says what.
SettingOutcome writeSetting(ArvCamera* camera, SettingId id, double value);

// True for the codes of a camera that did not answer, as against one that refused.
bool isDeviceFailure(ErrorCode code);

} // namespace qon
