/*
 * Passes one job at a time from run() to loop() through a single slot guarded by the mutex. The
 * started and finished counters tell a caller when its own job is done.
 */
#include "imaging/capture/DeviceThread.h"

namespace qon {

// The thread is the last member declared, so all that loop() uses exists before it starts.
DeviceThread::DeviceThread() : thread_([this] { loop(); }) {}

DeviceThread::~DeviceThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

ErrorCode DeviceThread::run(Job job, Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return !busy_; }))
        return ErrorCode::Timeout;
    job_ = std::move(job);
    busy_ = true;
    const std::uint64_t ticket = ++started_;
    changed_.notify_all();
    // On a timeout here busy_ stays set until the job ends, so later calls wait for the slot.
    if (!changed_.wait_until(lock, deadline, [&] { return finished_ >= ticket; }))
        return ErrorCode::Timeout;
    return result_;
}

void DeviceThread::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (busy_ && finished_ < started_); });
        // Tested before stopping_, so a job already handed over still runs at shutdown.
        if (busy_ && finished_ < started_) {
            Job job = std::move(job_);
            job_ = nullptr;
            // Unlocked during the job, so that callers can reach their deadlines.
            lock.unlock();
            const ErrorCode result = job();
            lock.lock();
            result_ = result;
            finished_ = started_;
            busy_ = false;
            changed_.notify_all();
            continue;
        }
        if (stopping_)
            return;
    }
}

} // namespace qon
