#include "imaging/capture/genicam/GenICamTeardown.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using qon::CameraObjects;
using qon::DeviceThread;
using qon::ErrorCode;
using qon::GenICamTeardown;
using namespace std::chrono_literals;

// A device thread whose job waits, as one does on a camera that no longer answers.
TEST(GenICamTeardown, ReleasesAStuckCameraInTheBackgroundAndReportsWhenItIsDone)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    CameraObjects objects;
    objects.thread = std::make_unique<DeviceThread>();
    EXPECT_EQ(objects.thread->run([answered] { answered.wait(); return ErrorCode::None; },
                                  DeviceThread::Clock::now() + 10ms),
              ErrorCode::Timeout);

    GenICamTeardown& teardown = GenICamTeardown::instance();
    ASSERT_TRUE(teardown.waitIdle(DeviceThread::Clock::now()));
    // Returns while the job still waits; the teardown stays pending until the job ends.
    teardown.releaseLater(std::move(objects));
    EXPECT_FALSE(teardown.waitIdle(DeviceThread::Clock::now() + 50ms));
    answer.set_value();
    EXPECT_TRUE(teardown.waitIdle(DeviceThread::Clock::now() + 60s));
}

} // namespace
