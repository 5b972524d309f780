#include "imaging/backends/genicam/GenICamTeardown.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using qon::CameraObjects;
using qon::DeviceWorker;
using qon::ErrorCode;
using namespace std::chrono_literals;

// A camera's worker whose job waits, as one does on a camera that no longer answers.
TEST(GenICamTeardown, ReleasesAStuckCameraInTheBackgroundAndReportsWhenItIsDone)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    CameraObjects objects;
    objects.jobs = std::make_unique<DeviceWorker>();
    EXPECT_EQ(objects.jobs->run([answered] { answered.wait(); return ErrorCode::None; },
                                DeviceWorker::Clock::now() + 10ms),
              ErrorCode::Timeout);

    DeviceWorker teardown;
    ASSERT_TRUE(teardown.waitIdle(DeviceWorker::Clock::now()));
    // Returns while the job still waits; the teardown stays pending until the job ends.
    qon::releaseLater(teardown, std::move(objects));
    EXPECT_FALSE(teardown.waitIdle(DeviceWorker::Clock::now() + 50ms));
    answer.set_value();
    EXPECT_TRUE(teardown.waitIdle(DeviceWorker::Clock::now() + 60s));
}

} // namespace
