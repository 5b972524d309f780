#include "imaging/core/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace qon {

WorkerPool::WorkerPool(int threads) : bells_(std::make_unique<Bell[]>(static_cast<std::size_t>(std::max(threads, 0))))
{
    for (int i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this, i] { serve(i); });
        } catch (const std::system_error&) {
            // The caller does the work alone, or with the threads that did start.
            break;
        }
    }
}

WorkerPool::~WorkerPool()
{
    stopping_ = true;
    const std::uint32_t last = ++generation_;
    for (int i = 0; i < threads(); ++i) {
        bells_[static_cast<std::size_t>(i)].rung = last;
        bells_[static_cast<std::size_t>(i)].rung.notify_one();
    }
    for (std::thread& t : threads_)
        t.join();
}

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 15));
    return pool;
}

void WorkerPool::ringMore(std::uint32_t generation)
{
    for (int rung = 0; rung < 2; ++rung) {
        const int next = nextToRing_++;
        if (next >= helpers_)
            return;
        Bell& bell = bells_[static_cast<std::size_t>(next)];
        bell.rung = generation;
        bell.rung.notify_one();
    }
}

void WorkerPool::runErased(int helpers, void* work, Call call)
{
    helpers = std::clamp(helpers, 0, threads());
    if (helpers == 0) {
        call(work, 0);
        return;
    }
    std::lock_guard one(oneJob_);
    work_ = work;
    call_ = call;
    helpers_ = helpers;
    nextToRing_ = 0;
    open_ = true;
    ringMore(++generation_);
    call(work, 0);
    open_ = false;
    // The helpers are at most a part of the work from the end: waiting for them awake costs less
    // than waking up, unless one has been held up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (busy_ != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    for (int busy = busy_; busy != 0; busy = busy_)
        busy_.wait(busy);
}

void WorkerPool::serve(int index)
{
    Bell& bell = bells_[static_cast<std::size_t>(index)];
    std::uint32_t seen = 0;
    for (;;) {
        bell.rung.wait(seen);
        seen = bell.rung;
        if (stopping_)
            return;
        ++busy_;
        // Counted in busy_ first: a job that is still open then cannot end before this leaves it.
        if (open_ && generation_ == seen) {
            ringMore(seen);
            call_(work_, index + 1);
        }
        if (--busy_ == 0)
            busy_.notify_one();
    }
}

} // namespace qon
