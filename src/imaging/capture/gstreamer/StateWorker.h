#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qon {

// Runs the state changes of the process's pipelines, one after another, on a thread of its
// own. Starting or stopping a source can block for as long as the source likes (a network
// source connecting to a host that does not answer, a device that hangs); the caller waits
// with a deadline instead, and every job posted is run to its end, even one posted behind a
// stuck one, so no pipeline is left unreleased. At exit it runs the jobs still queued.
class StateWorker {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;

    static StateWorker& instance();

    ~StateWorker();
    StateWorker(const StateWorker&) = delete;
    StateWorker& operator=(const StateWorker&) = delete;

    void post(Job job);
    // True once every job posted has ended, false if one still runs at `deadline`.
    bool waitIdle(Clock::time_point deadline);

private:
    StateWorker() = default;
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    bool running_ = false; // a job is being run
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qon
