/*
 * Maps a back end's name, in any ASCII case, to a newly made capture object that the caller owns.
 * The simulator is built in unconditionally; the others depend on their build switches.
 */
#include "imaging/capture/BuiltInBackends.h"

#include "imaging/capture/AsciiCase.h"
#include "imaging/capture/simulator/SimulatedCamera.h"
#ifdef QON_WITH_GENICAM
#include "imaging/capture/genicam/GenICamCamera.h"
#endif
#ifdef QON_WITH_GSTREAMER
#include "imaging/capture/gstreamer/GStreamerCamera.h"
#endif

namespace qon {

BackendFactory builtInBackends()
{
    return [](std::string_view name) -> std::unique_ptr<CaptureBackend> {
        if (equalsIgnoringAsciiCase(name, "Simulator"))
            return std::make_unique<SimulatedCamera>();
#ifdef QON_WITH_GENICAM
        if (equalsIgnoringAsciiCase(name, "GenICam"))
            return std::make_unique<GenICamCamera>();
#endif
#ifdef QON_WITH_GSTREAMER
        if (equalsIgnoringAsciiCase(name, "GStreamer"))
            return std::make_unique<GStreamerCamera>();
#endif
        // An unknown name and a back end left out of the build look the same here, so the caller
        // must check for null.
        return nullptr;
    };
}

} // namespace qon
