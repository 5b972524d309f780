#include "imaging/capture/gstreamer/StateWorker.h"

namespace qon {

StateWorker& StateWorker::instance()
{
    static StateWorker worker;
    return worker;
}

StateWorker::~StateWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void StateWorker::post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Started on first use: a program that opens no GStreamer source never has it.
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
    }
    changed_.notify_all();
}

bool StateWorker::waitIdle(Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return queue_.empty() && !running_; });
}

void StateWorker::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The queue is emptied before stopping, so no pipeline outlives the program unreleased.
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace qon
