#pragma once

#include "imaging/controls/ErrorCodes.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qon {

// Runs device work away from the caller, one job at a time and in the order handed over, on a
// thread of its own started on first use. A camera library retries every command to a camera
// that has stopped answering for seconds, and a GStreamer source may block while it starts or
// stops; the caller waits with a deadline instead, while the job runs to its end. Keeping a
// device's calls on one thread also keeps a camera library's objects, which are not safe to
// share between threads, on one.
//
// The destructor runs every job still queued, then stops the thread: nothing handed over is
// left undone, and no job outlives the worker's owner.
class DeviceWorker {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<ErrorCode()>;

    DeviceWorker() = default;
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Runs `job` after the jobs handed over before it and returns its result, or Timeout at
    // `deadline`. A job that has not started by then never runs; one that has runs to its end.
    ErrorCode run(Job job, Clock::time_point deadline);
    // Hands `job` over and returns at once.
    void post(std::function<void()> job);
    // True once every job handed over has ended, false if one is still queued or running at
    // `deadline`.
    bool waitIdle(Clock::time_point deadline);

private:
    struct Task;
    void enqueue(std::shared_ptr<Task> task);
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Task>> queue_;
    bool running_ = false; // a job is under way
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qon
