#pragma once

// The capture control over the built-in back ends as a test drives it: a folder for its
// configuration files, an image, and each call returning the code it leaves.

#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/controls/ErrorCodes.h"
#include "imaging/core/QonImage.h"
#include "support/TempConfig.h"

#include <cstdint>
#include <string>

namespace qon::test {

struct VideoSession {
    std::int32_t code()
    {
        std::int32_t c = -1;
        video.GetErrorCode(c);
        return c;
    }
    // Writes `text` as the configuration file and opens it.
    std::int32_t open(const std::string& text)
    {
        video.ConfFilePath(dir.write("camera.ini", text));
        video.Open();
        return code();
    }
    std::int32_t grab(QonImage& into)
    {
        video.Grab(into);
        return code();
    }
    std::int32_t grab() { return grab(image); }
    std::int32_t setTriggerMode(TriggerMode mode)
    {
        video.SetTriggerMode(static_cast<std::int32_t>(mode));
        return code();
    }
    std::int32_t kind()
    {
        std::int32_t k = -1;
        video.GetDeviceKind(k);
        return k;
    }

    TempConfigDir dir;
    QonVideo_Tesk video{builtInBackends()};
    QonImage image;
};

} // namespace qon::test
