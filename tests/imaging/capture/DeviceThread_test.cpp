/*
 * Hands jobs with a deadline to a DeviceThread and checks what the caller gets back. A job that
 * ends in time passes on its own ErrorCode; for one that does not, the caller gets Timeout while
 * the job goes on occupying the thread. The stuck jobs wait for a promise that the test itself
 * fulfils, so they end exactly when a test wants them to.
 */
#include "imaging/capture/DeviceThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using qon::DeviceThread;
using qon::ErrorCode;
using namespace std::chrono_literals;

TEST(DeviceThread, RunsJobsOneAfterAnotherOnItsOwnThreadAndReturnsTheirResults)
{
    DeviceThread thread;
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    const auto later = DeviceThread::Clock::now() + 60s;
    EXPECT_EQ(thread.run([&] { ranOn = std::this_thread::get_id(); return ErrorCode::None; }, later), ErrorCode::None);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(thread.run([] { return ErrorCode::FeatureRefused; }, later), ErrorCode::FeatureRefused);
    EXPECT_EQ(thread.run([] { return ErrorCode::DeviceLost; }, later), ErrorCode::DeviceLost);
}

TEST(DeviceThread, AStuckJobCostsTheCallerOnlyItsDeadlineAndHoldsBackTheNextJob)
{
    DeviceThread thread;
    std::promise<void> release;
    // The job holds its own copy of the shared_future, because it goes on waiting after run has
    // returned to the caller.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> secondRan{false};

    // The job cannot finish before the caller has been told Timeout.
    EXPECT_EQ(thread.run([released] { released.wait(); return ErrorCode::None; },
                         DeviceThread::Clock::now() + 20ms),
              ErrorCode::Timeout);
    // The thread is still busy, so the next job never starts before its deadline.
    EXPECT_EQ(thread.run([&] { secondRan = true; return ErrorCode::None; }, DeviceThread::Clock::now() + 20ms),
              ErrorCode::Timeout);
    EXPECT_FALSE(secondRan);

    release.set_value();
    // Starts once the stuck job has ended.
    EXPECT_EQ(thread.run([] { return ErrorCode::None; }, DeviceThread::Clock::now() + 60s), ErrorCode::None);
    // The thread has been free since and has run the third job, so the second one was dropped when
    // its caller gave up, not merely put off.
    EXPECT_FALSE(secondRan);
}

TEST(DeviceThread, DestructionLetsTheRunningJobFinish)
{
    std::atomic<bool> finished{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        DeviceThread thread;
        EXPECT_EQ(thread.run([&, released] { released.wait(); finished = true; return ErrorCode::None; },
                             DeviceThread::Clock::now() + 10ms),
                  ErrorCode::Timeout);
        // Must come before the scope closes: the destructor waits for the running job, which waits
        // for this.
        release.set_value();
    }
    EXPECT_TRUE(finished);
}

} // namespace
