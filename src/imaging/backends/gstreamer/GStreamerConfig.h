#pragma once

#include "imaging/capture/ConfigReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qon {

// Frames per second as GStreamer writes them: numerator / denominator (30000/1001).
struct FrameRate {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

// The GStreamer back end's [GStreamer] section. Device and Pipeline exclude each other; with
// neither, the first camera that the device monitor finds is opened.
struct GStreamerConfig {
    std::string device;   // a V4L2 device node, e.g. /dev/video0
    std::string pipeline; // a source in gst-launch syntax
    std::optional<FrameRate> frameRate;

    // Reads the keys; problems go to the reader's error.
    static GStreamerConfig read(ConfigReader& reader);
};

// "30" or "30000/1001": whole numbers from 1 to 1000000; nullopt for anything else.
std::optional<FrameRate> parseFrameRate(std::string_view text);

} // namespace qon
