#include "imaging/capture/DeviceConfig.h"

namespace qon {

DeviceConfig DeviceConfig::read(ConfigReader& reader)
{
    DeviceConfig config;
    config.backend = reader.text("Device", "Backend");
    config.width = static_cast<std::int32_t>(reader.integer("Device", "Width", 1, maxSide));
    config.height = static_cast<std::int32_t>(reader.integer("Device", "Height", 1, maxSide));
    if (const std::optional<PixelFormat> format = pixelFormatNamed(reader.text("Device", "PixelFormat")))
        config.pixelFormat = *format;
    else
        reader.fail(ErrorCode::InvalidValue);
    config.timeoutMs = static_cast<std::int32_t>(reader.integer("Device", "TimeoutMs", 1, 600000, 1000));
    return config;
}

} // namespace qon
