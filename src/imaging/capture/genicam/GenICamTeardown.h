#pragma once

#include "imaging/capture/BackgroundRelease.h"
#include "imaging/capture/DeviceThread.h"

#include <memory>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _ArvCamera ArvCamera;
typedef struct _ArvStream ArvStream;

namespace qon {

// What one open camera holds in the camera library, released in the order the library needs.
struct CameraObjects {
    // Joined first: a job stuck on a silent camera still uses the camera.
    std::unique_ptr<DeviceThread> thread;
    ArvStream* stream = nullptr;
    ArvCamera* camera = nullptr;
    unsigned long lostHandler = 0;
    // Only a camera that still answers is told to stop streaming.
    bool stopAcquisition = false;
};

// Releases the objects of closed cameras in the background (BackgroundRelease), in the order
// the library needs. There is one for the process, so an open can wait for the release of the
// camera it is about to open again.
class GenICamTeardown {
public:
    static GenICamTeardown& instance();

    // Hands `objects` over and returns at once.
    void releaseLater(CameraObjects objects);
    // True once every teardown handed over has ended, false if one still runs at `deadline`.
    bool waitIdle(DeviceThread::Clock::time_point deadline) { return release_.waitIdle(deadline); }

private:
    GenICamTeardown() = default;
    static void releaseNow(CameraObjects objects);

    BackgroundRelease release_;
};

} // namespace qon
