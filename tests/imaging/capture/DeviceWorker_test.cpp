/*
 * Checks both ways of giving work to a DeviceWorker: run, which waits for the job's ErrorCode up
 * to a deadline, and post, which takes no deadline and is followed up with waitIdle. Jobs go one
 * at a time, so one that hangs holds back those behind it. A run job whose caller has already been
 * told Timeout is dropped, while posted jobs have all been run by the time the worker is gone.
 */
#include "imaging/capture/DeviceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

using qon::DeviceWorker;
using qon::ErrorCode;
using namespace std::chrono_literals;

TEST(DeviceWorker, RunsJobsOneAfterAnotherOnItsOwnThreadAndReturnsTheirResults)
{
    DeviceWorker thread;
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    // A deadline this far off costs nothing when the job ends early, and keeps a slow machine from
    // turning the result into Timeout.
    const auto later = DeviceWorker::Clock::now() + 60s;
    EXPECT_EQ(thread.run([&] { ranOn = std::this_thread::get_id(); return ErrorCode::None; }, later), ErrorCode::None);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(thread.run([] { return ErrorCode::FeatureRefused; }, later), ErrorCode::FeatureRefused);
    EXPECT_EQ(thread.run([] { return ErrorCode::DeviceLost; }, later), ErrorCode::DeviceLost);
}

TEST(DeviceWorker, AStuckJobCostsTheCallerOnlyItsDeadlineAndHoldsBackTheNextJob)
{
    DeviceWorker thread;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> secondRan{false};

    // The job cannot finish before the caller has been told Timeout.
    EXPECT_EQ(thread.run([released] { released.wait(); return ErrorCode::None; },
                         DeviceWorker::Clock::now() + 20ms),
              ErrorCode::Timeout);
    // The worker is still busy, so the next job never starts before its deadline, and being too
    // late for its caller, it never runs.
    EXPECT_EQ(thread.run([&] { secondRan = true; return ErrorCode::None; }, DeviceWorker::Clock::now() + 20ms),
              ErrorCode::Timeout);
    EXPECT_FALSE(secondRan);

    release.set_value();
    // Starts once the stuck job has ended.
    EXPECT_EQ(thread.run([] { return ErrorCode::None; }, DeviceWorker::Clock::now() + 60s), ErrorCode::None);
    EXPECT_FALSE(secondRan);
}

TEST(DeviceWorker, DestructionLetsTheRunningJobFinish)
{
    // Declared outside the inner scope because the job writes it by reference after run has
    // returned, possibly as late as the worker's destructor.
    std::atomic<bool> finished{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        DeviceWorker thread;
        EXPECT_EQ(thread.run([&, released] { released.wait(); finished = true; return ErrorCode::None; },
                             DeviceWorker::Clock::now() + 10ms),
                  ErrorCode::Timeout);
        release.set_value();
    }
    EXPECT_TRUE(finished);
}

TEST(DeviceWorker, PostedJobsRunInOrderAndTheEndRunsWhatIsStillQueued)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A plain vector without a lock: the jobs write it on the worker's thread, and the test reads
    // it only after waitIdle has returned true or the worker has been destroyed. It must outlive
    // the worker, whose last job may still add to it.
    std::vector<int> ran;
    {
        DeviceWorker worker;
        EXPECT_TRUE(worker.waitIdle(DeviceWorker::Clock::now())) << "a worker that was given nothing is idle";
        worker.post([released] { released.wait(); });
        // The number is captured by value, since the loop has moved on by the time a job held back
        // by the first one runs.
        for (int job = 1; job <= 3; ++job)
            worker.post([&ran, job] { ran.push_back(job); });
        // A release that hangs holds back the ones after it, and the worker is not idle.
        EXPECT_FALSE(worker.waitIdle(DeviceWorker::Clock::now() + 20ms));
        release.set_value();
        EXPECT_TRUE(worker.waitIdle(DeviceWorker::Clock::now() + 60s));
        EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
        worker.post([released] { released.wait(); });
        worker.post([&ran] { ran.push_back(4); });
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4})) << "the worker's end ran the job still queued";
}

} // namespace
