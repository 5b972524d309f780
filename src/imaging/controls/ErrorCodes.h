#pragma once

#include <cstdint>

namespace qon {

// Codes reported by the capture control's GetErrorCode. The values are part of the program's
// documented behaviour (docs/configuration.md); never renumber them.
enum class ErrorCode : std::int32_t {
    None = 0,
    ConfigFileUnreadable = 1,   // missing, not readable, or not a regular file
    ConfigSyntax = 2,           // not a valid INI file
    UnknownBackend = 3,         // Backend names no back end of this build
    InvalidValue = 4,           // a required key missing, or a value out of range
    DeviceNotFound = 5,
    DeviceBusy = 6,             // the device is in use by another program
    NotOpen = 7,                // Grab before Open or after Close
    Timeout = 8,                // no frame or trigger within TimeoutMs
    DeviceLost = 9,             // the device stopped answering
    TriggerNotSupported = 10,   // the device has no such trigger mode
    SimulatedDeviceError = 11,  // FailAtGrab of the simulated camera
    OutOfMemory = 12,           // no memory for a frame of the configured size
    FeatureRefused = 13,        // the camera refused a setting of the configuration
};

constexpr std::int32_t toInt(ErrorCode code) { return static_cast<std::int32_t>(code); }

// Device kinds reported by GetDeviceKind.
namespace DeviceKind {
constexpr std::int32_t None = 0;            // no device open
constexpr std::int32_t SimulatedCamera = 1; // simulated camera with trigger modes
constexpr std::int32_t GenICamCamera = 2;   // GenICam camera with trigger modes
constexpr std::int32_t NoTriggerModes = 12; // any device without trigger modes
} // namespace DeviceKind

enum class TriggerMode : std::int32_t { Normal = 0, Internal = 1, External = 2 };

} // namespace qon
