#pragma once

#include "imaging/capture/DeviceWorker.h"

#include <memory>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _ArvCamera ArvCamera;
typedef struct _ArvStream ArvStream;

namespace qon {

// What one open camera holds in the camera library, released in the order the library needs.
struct CameraObjects {
    // Joined first: a job stuck on a silent camera still uses the camera.
    std::unique_ptr<DeviceWorker> jobs;
    ArvStream* stream = nullptr;
    ArvCamera* camera = nullptr;
    unsigned long lostHandler = 0;
    // Only a camera that still answers is told to stop streaming.
    bool stopAcquisition = false;
};

// Hands `objects` to `teardown`, the worker that releases the closed cameras of every GenICam
// back end one after another, and returns at once. Its waitIdle() tells when they are all
// released, so that an open can wait for the release of the camera it is about to open again.
void releaseLater(DeviceWorker& teardown, CameraObjects objects);

} // namespace qon
