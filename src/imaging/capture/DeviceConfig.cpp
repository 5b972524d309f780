/*
 * Builds a device's configuration in steps: a path or a text becomes an IniFile, and both routes
 * end in fromIni, which reads [Device] through a ConfigReader. The output is assigned only once
 * everything has passed, so a failed read leaves it as it was.
 */
#include "imaging/capture/DeviceConfig.h"

#include <utility>

namespace qon {

DeviceConfig DeviceConfig::read(ConfigReader& reader)
{
    DeviceConfig config;
    config.backend = reader.text("Device", "Backend");
    config.width = static_cast<std::int32_t>(reader.integer("Device", "Width", 1, maxSide));
    config.height = static_cast<std::int32_t>(reader.integer("Device", "Height", 1, maxSide));
    // When the key is missing, text() has already recorded the error, and a second fail() changes
    // nothing.
    if (const std::optional<PixelFormat> format = pixelFormatNamed(reader.text("Device", "PixelFormat")))
        config.pixelFormat = *format;
    else
        reader.fail(ErrorCode::InvalidValue);
    config.timeoutMs = static_cast<std::int32_t>(reader.integer("Device", "TimeoutMs", 1, 600000, 1000));
    return config;
}

ErrorCode DeviceConfiguration::fromIni(IniFile ini, DeviceConfiguration& out)
{
    ConfigReader reader(ini);
    const DeviceConfig device = DeviceConfig::read(reader);
    if (reader.error() != ErrorCode::None)
        return reader.error();
    // The reader refers to this ini, so the move has to come after the last read through it.
    out.ini = std::move(ini);
    out.device = device;
    return ErrorCode::None;
}

ErrorCode DeviceConfiguration::fromFile(const std::string& path, DeviceConfiguration& out)
{
    IniFile ini;
    if (const ErrorCode loaded = IniFile::load(path, ini); loaded != ErrorCode::None)
        return loaded;
    return fromIni(std::move(ini), out);
}

ErrorCode DeviceConfiguration::fromText(std::string_view text, DeviceConfiguration& out)
{
    IniFile ini;
    if (const ErrorCode parsed = IniFile::parse(text, ini); parsed != ErrorCode::None)
        return parsed;
    return fromIni(std::move(ini), out);
}

} // namespace qon
