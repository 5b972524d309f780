#include "imaging/capture/DeviceConfig.h"

namespace qon {

DeviceConfig DeviceConfig::read(ConfigReader& reader)
{
    DeviceConfig config;
    config.backend = reader.text("Device", "Backend");
    config.width = static_cast<std::int32_t>(reader.integer("Device", "Width", 1, maxSide));
    config.height = static_cast<std::int32_t>(reader.integer("Device", "Height", 1, maxSide));
    config.pixelFormat = reader.choice("Device", "PixelFormat", {"Mono8", "RGB8"}) == 1 ? PixelFormat::RGB8
                                                                                          : PixelFormat::Mono8;
    config.timeoutMs = static_cast<std::int32_t>(reader.integer("Device", "TimeoutMs", 1, 600000, 1000));
    return config;
}

} // namespace qon
