#pragma once

#include "imaging/capture/genicam/DeviceThread.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

// Releases the objects of closed cameras away from the caller: the library retries every
// command to a camera that stopped answering for seconds, which would freeze the window. There
// is one for the process; at exit it waits for the teardowns still running, so none outlives
// the program's other objects.
class GenICamTeardown {
public:
    static GenICamTeardown& instance();

    ~GenICamTeardown();
    GenICamTeardown(const GenICamTeardown&) = delete;
    GenICamTeardown& operator=(const GenICamTeardown&) = delete;

    // Hands `objects` to the teardown thread and returns at once.
    void releaseLater(CameraObjects objects);
    // True once every teardown handed over has ended, false if one still runs at `deadline`.
    bool waitIdle(DeviceThread::Clock::time_point deadline);

private:
    GenICamTeardown() = default;
    static void releaseNow(CameraObjects objects);
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<CameraObjects> queue_;
    bool running_ = false; // one is being released
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qon
