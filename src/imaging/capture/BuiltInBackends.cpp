#include "imaging/capture/AsciiCase.h"
#include "imaging/capture/CaptureBackend.h"
#include "imaging/capture/genicam/GenICamCamera.h"
#include "imaging/capture/simulator/SimulatedCamera.h"
#ifdef QON_WITH_GSTREAMER
#include "imaging/capture/gstreamer/GStreamerCamera.h"
#endif

namespace qon {

BackendFactory builtInBackends()
{
    return [](std::string_view name) -> std::unique_ptr<CaptureBackend> {
        if (equalsIgnoringAsciiCase(name, "Simulator"))
            return std::make_unique<SimulatedCamera>();
        if (equalsIgnoringAsciiCase(name, "GenICam"))
            return std::make_unique<GenICamCamera>();
#ifdef QON_WITH_GSTREAMER
        if (equalsIgnoringAsciiCase(name, "GStreamer"))
            return std::make_unique<GStreamerCamera>();
#endif
        return nullptr;
    };
}

} // namespace qon
