#pragma once

#include "imaging/core/PixelFormat.h"
#include "imaging/capture/ConfigReader.h"
#include "imaging/capture/IniFile.h"
#include "imaging/controls/ErrorCodes.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// A device's configuration as the capture control reads it at Open, before it looks for the
// back end that Backend names: the whole file, whose own section the back end reads when it
// opens, and its [Device] section.
struct DeviceConfiguration {
    IniFile ini;
    DeviceConfig device;

    // The configuration file at `path`: ConfigFileUnreadable or ConfigSyntax when it cannot be
    // read as an INI file, then the code of the first missing or invalid [Device] value, else
    // None with `out` filled in.
    static ErrorCode fromFile(const std::string& path, DeviceConfiguration& out);
    // The same from a configuration file's text (ConfigSyntax, then [Device]'s code).
    static ErrorCode fromText(std::string_view text, DeviceConfiguration& out);
    // The same from a file already parsed: [Device]'s code.
    static ErrorCode fromIni(IniFile ini, DeviceConfiguration& out);
};

} // namespace qon
