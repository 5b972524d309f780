// The threads that count a frame with its caller: a job runs on the caller and the helpers
// asked for at the same time, each call with a slot of its own, job after job.
#include "imaging/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

using qon::WorkerPool;

TEST(WorkerPool, AJobRunsOnTheCallerAndTheHelpersAtOnceEachInASlotOfItsOwn)
{
    WorkerPool pool(3);
    ASSERT_EQ(pool.threads(), 3);
    for (const int helpers : {3, 1, 3}) {
        SCOPED_TRACE(helpers);
        std::atomic<int> entered{0};
        std::atomic<int> calls[4] = {};
        std::mutex mutex;
        std::set<std::thread::id> threads;
        int highestSlot = -1;
        auto work = [&](int slot) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                highestSlot = std::max(highestSlot, slot);
            }
            ++calls[slot];
            ++entered;
            // Every call waits for the others: they only all return if they run together.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (entered < helpers + 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        };
        pool.run(helpers, work);
        EXPECT_EQ(entered, helpers + 1);
        EXPECT_EQ(highestSlot, helpers);
        for (int slot = 0; slot <= helpers; ++slot)
            EXPECT_EQ(calls[slot], 1) << "slot " << slot;
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(helpers + 1));
        EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "the caller works too";
    }
}

} // namespace
