#include "imaging/backends/BuiltInBackends.h"

#include "imaging/core/AsciiCase.h"
#include "imaging/capture/DeviceWorker.h"
#include "imaging/backends/simulator/SimulatedCamera.h"
#ifdef QON_WITH_GENICAM
#include "imaging/backends/genicam/GenICamCamera.h"
#endif
#ifdef QON_WITH_GSTREAMER
#include "imaging/backends/gstreamer/GStreamerCamera.h"
#endif

namespace qon {

BackendFactory builtInBackends()
{
    // One worker per hardware back end, shared by every back end the factory makes (so that an
    // open waits for the release of the device it may be about to open again) and alive while
    // the factory or one of them is: the last owner's end waits for every release handed over.
#ifdef QON_WITH_GENICAM
    auto genicamTeardown = std::make_shared<DeviceWorker>();
#endif
#ifdef QON_WITH_GSTREAMER
    auto gstreamerPipelines = std::make_shared<DeviceWorker>();
#endif
    return [=](std::string_view name) -> std::unique_ptr<CaptureBackend> {
        if (equalsIgnoringAsciiCase(name, "Simulator"))
            return std::make_unique<SimulatedCamera>();
#ifdef QON_WITH_GENICAM
        if (equalsIgnoringAsciiCase(name, "GenICam"))
            return std::make_unique<GenICamCamera>(genicamTeardown);
#endif
#ifdef QON_WITH_GSTREAMER
        if (equalsIgnoringAsciiCase(name, "GStreamer"))
            return std::make_unique<GStreamerCamera>(gstreamerPipelines);
#endif
        return nullptr;
    };
}

} // namespace qon
