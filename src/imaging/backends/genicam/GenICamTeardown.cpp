#include "imaging/backends/genicam/GenICamTeardown.h"

#include <arv.h>

namespace qon {
namespace {

void releaseNow(CameraObjects objects)
{
    // Whatever job is left ends within the library's own retry time.
    objects.jobs.reset();
    if (objects.camera && objects.stream && objects.stopAcquisition) {
        GError* error = nullptr;
        arv_camera_stop_acquisition(objects.camera, &error);
        g_clear_error(&error);
    }
    if (objects.stream)
        g_object_unref(objects.stream);
    if (objects.camera) {
        if (objects.lostHandler != 0)
            g_signal_handler_disconnect(arv_camera_get_device(objects.camera), objects.lostHandler);
        g_object_unref(objects.camera);
    }
}

} // namespace

void releaseLater(DeviceWorker& teardown, CameraObjects objects)
{
    // The job is copied around; the objects it releases are not.
    auto held = std::make_shared<CameraObjects>(std::move(objects));
    teardown.post([held] { releaseNow(std::move(*held)); });
}

} // namespace qon
