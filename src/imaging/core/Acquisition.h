#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qon {

// The camera a frame came from, as its back end knows it.
struct CameraIdentity {
    std::string backend;              // "GenICam", "GStreamer", "Simulator"
    std::string maker, model, serial; // empty where unknown (serial: or the id the back end opens it by)
};

// What a frame's files record of how it was taken.
struct Acquisition {
    std::shared_ptr<const CameraIdentity> camera; // null: unknown
    std::optional<double> exposureUs, gain, frameRate;
    std::string gainUnit;                              // as the device names it ("dB"), may be empty
    std::optional<std::array<double, 3>> whiteBalance; // R, G, B: the camera's balance ratios, else the view's gains when not neutral
    std::uint64_t frameNumber = 0;                     // frames grabbed since the device was opened, this one included
    std::chrono::system_clock::time_point capturedAt{}; // when the grab returned it (wall clock)
    std::optional<double> grabMs;                       // how long the grab took
};

} // namespace qon
