#include "imaging/capture/DeviceWorker.h"

#include <algorithm>

namespace qon {

struct DeviceWorker::Task {
    std::function<void()> work;
    bool started = false;
    bool finished = false;
};

DeviceWorker::~DeviceWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DeviceWorker::enqueue(std::shared_ptr<Task> task)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // Started on first use: a worker that is never given a job costs no thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
    }
    changed_.notify_all();
}

ErrorCode DeviceWorker::run(Job job, Clock::time_point deadline)
{
    auto result = std::make_shared<ErrorCode>(ErrorCode::None);
    auto task = std::make_shared<Task>();
    task->work = [job = std::move(job), result] { *result = job(); };
    enqueue(task);
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, deadline, [&] { return task->finished; }))
        return *result;
    // Too late for a job that has not begun: the caller has given up on it.
    if (!task->started) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), task));
        // It may have been the last: a wait for idleness ends with it.
        changed_.notify_all();
    }
    return ErrorCode::Timeout;
}

void DeviceWorker::post(std::function<void()> job)
{
    auto task = std::make_shared<Task>();
    task->work = std::move(job);
    enqueue(std::move(task));
}

bool DeviceWorker::waitIdle(Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return queue_.empty() && !running_; });
}

void DeviceWorker::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The queue is emptied before stopping, so nothing handed over is left undone.
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        std::shared_ptr<Task> task = std::move(queue_.front());
        queue_.pop_front();
        task->started = true;
        running_ = true;
        lock.unlock();
        task->work();
        lock.lock();
        task->finished = true;
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace qon
