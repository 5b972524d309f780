#pragma once

#include "imaging/core/PixelFormat.h"
#include "imaging/capture/ConfigReader.h"

#include <cstdint>
#include <string>

namespace qon {

// The [Device] section that every back end shares.
struct DeviceConfig {
    static constexpr std::int32_t maxSide = 16384;

    std::string backend;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat pixelFormat = PixelFormat::Mono8;
    std::int32_t timeoutMs = 1000;

    // Reads [Device]; problems go to the reader's error.
    static DeviceConfig read(ConfigReader& reader);
};

} // namespace qon
