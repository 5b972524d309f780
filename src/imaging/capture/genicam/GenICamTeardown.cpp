/*
 * Releases camera objects on one background thread, so that closing a camera need not wait for a
 * slow one. releaseLater queues the objects and loop passes them one at a time to releaseNow.
 * mutex_ guards the queue and both flags, and changed_ signals new work, finished work and
 * shutdown alike.
 */
#include "imaging/capture/genicam/GenICamTeardown.h"

#include <arv.h>

namespace qon {

GenICamTeardown& GenICamTeardown::instance()
{
    static GenICamTeardown teardown;
    return teardown;
}

void GenICamTeardown::releaseNow(CameraObjects objects)
{
    // Whatever job is left ends within the library's own retry time.
    objects.thread.reset();
    if (objects.camera && objects.stream && objects.stopAcquisition) {
        GError* error = nullptr;
        // A failed stop is ignored, as the references are dropped either way.
        arv_camera_stop_acquisition(objects.camera, &error);
        g_clear_error(&error);
    }
    if (objects.stream)
        g_object_unref(objects.stream);
    if (objects.camera) {
        // Disconnected before the unref, while the camera still keeps its device alive.
        if (objects.lostHandler != 0)
            g_signal_handler_disconnect(arv_camera_get_device(objects.camera), objects.lostHandler);
        g_object_unref(objects.camera);
    }
}

GenICamTeardown::~GenICamTeardown()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void GenICamTeardown::releaseLater(CameraObjects objects)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(objects));
        // Started on first use: most runs never lose a camera.
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
    }
    // The loop and waitIdle callers share this condition, so waking just one could miss the loop.
    changed_.notify_all();
}

bool GenICamTeardown::waitIdle(DeviceThread::Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return queue_.empty() && !running_; });
}

void GenICamTeardown::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The queue is emptied before stopping, so nothing is left unreleased at exit.
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        CameraObjects objects = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so waitIdle cannot see an empty queue and take the
        // job in hand for finished.
        running_ = true;
        lock.unlock();
        releaseNow(std::move(objects));
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace qon
