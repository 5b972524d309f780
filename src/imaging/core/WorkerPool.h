#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qon {

// A few threads that help with work on a frame: the caller works too, and the helpers share the
// work out among themselves through a counter of the work's own, so how many of them join, and
// when, does not change the result. The threads sleep between jobs (waiting on an atomic, which
// blocks in the kernel) and are started once, so a frame costs no thread creation.
class WorkerPool {
public:
    // Starts up to `threads` threads; fewer if the system refuses more.
    explicit WorkerPool(int threads);
    // Joins the threads; a job under way ends first.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool of this process, its threads started on first use (one fewer than the processor
    // has cores, the caller being the last, and at most 15) and joined at exit.
    static WorkerPool& shared();

    int threads() const { return static_cast<int>(threads_.size()); }

    // Calls work(slot) on the calling thread with slot 0 and on `helpers` threads of the pool
    // (as many as it has, at most) with slots 1 .. helpers, and returns once every call has
    // returned. A thread that wakes only after the caller's own call has returned is left out:
    // by then the work has been taken. One job at a time: a second caller waits for the first.
    // `work` must not throw, and must not call run().
    template <class Work>
    void run(int helpers, Work& work)
    {
        runErased(helpers, &work, [](void* w, int slot) { (*static_cast<Work*>(w))(slot); });
    }

private:
    using Call = void (*)(void*, int);
    // Where a thread waits: the generation of the last job it was asked to join.
    struct alignas(64) Bell {
        std::atomic<std::uint32_t> rung{0};
    };

    void runErased(int helpers, void* work, Call call);
    // Wakes up to two more of the job's helpers. Waking a sleeping thread costs its waker
    // microseconds, so the caller wakes two and each helper that joins two more; the next to
    // wake is counted, so a helper slow to wake holds up no others.
    void ringMore(std::uint32_t generation);
    void serve(int index);

    std::mutex oneJob_;
    // The job is written before generation_ moves on, and a thread reads it only while it is
    // counted in busy_ and the job is still open: run() returns only once the job is closed and
    // busy_ is 0, so the next job's caller cannot write over a job still being read.
    void* work_ = nullptr;
    Call call_ = nullptr;
    int helpers_ = 0;
    std::atomic<int> nextToRing_{0};
    std::atomic<bool> open_{false};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<int> busy_{0};
    std::atomic<bool> stopping_{false};
    std::unique_ptr<Bell[]> bells_;
    std::vector<std::thread> threads_;
};

} // namespace qon
