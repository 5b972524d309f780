#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qon {

// Runs the release of closed devices away from the caller, one at a time, on a thread started
// on first use: a library retries every command to a camera that stopped answering for seconds,
// which would freeze the window. The destructor waits for the releases still queued, so none
// outlives the program's other objects.
class BackgroundRelease {
public:
    using Clock = std::chrono::steady_clock;

    BackgroundRelease() = default;
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Queues `release` and returns at once.
    void releaseLater(std::function<void()> release);
    // True once every release handed over has ended, false if one still runs at `deadline`.
    bool waitIdle(Clock::time_point deadline);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false; // one is being released
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qon
