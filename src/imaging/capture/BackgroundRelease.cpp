#include "imaging/capture/BackgroundRelease.h"

namespace qon {

BackgroundRelease::~BackgroundRelease()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundRelease::releaseLater(std::function<void()> release)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(release));
        // Started on first use: most runs never lose a camera.
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
    }
    changed_.notify_all();
}

bool BackgroundRelease::waitIdle(Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return queue_.empty() && !running_; });
}

void BackgroundRelease::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The queue is emptied before stopping, so nothing is left unreleased at exit.
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        std::function<void()> release = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        release();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace qon
