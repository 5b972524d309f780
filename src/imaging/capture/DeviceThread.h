#pragma once

#include "imaging/capture/ErrorCodes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qon {

// Runs the jobs that talk to a device, one at a time, on a thread of its own. A camera that has
// stopped answering holds each request for seconds before its library gives up; this lets the
// caller return at its deadline while the job runs to its end, and keeps every access to the
// device on one thread, since a camera library's objects are not safe to share between threads.
class DeviceThread {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<ErrorCode()>;

    DeviceThread();
    // Lets the running job finish, then stops the thread.
    ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // The job's result; Timeout when the job could not start (an earlier one still running) or
    // finish before `deadline`.
    ErrorCode run(Job job, Clock::time_point deadline);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    Job job_;
    bool busy_ = false;
    bool stopping_ = false;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
    ErrorCode result_ = ErrorCode::None;
    std::thread thread_;
};

} // namespace qon
