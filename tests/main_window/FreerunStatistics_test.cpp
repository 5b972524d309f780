// The statistics line of free-run from the frames shown and the stream's counts, at given times.
#include "main_window/FreerunStatistics.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

using qon::FreerunStatistics;
using qon::StreamStatistics;
using namespace std::chrono_literals;

TEST(FreerunStatistics, ShowsTheRatesOfTheLastSecondAndTheCountsTheBackEndKnows)
{
    const FreerunStatistics::Clock::time_point t0{};
    struct Row {
        const char* name;
        std::optional<StreamStatistics> atStart, atOneSecond;
        QString line;
    };
    const Row rows[] = {
        {"nothing known", std::nullopt, std::nullopt, QStringLiteral("20.0 fps")},
        {"every count", StreamStatistics{100, 2, 40}, StreamStatistics{125, 3, 45},
         QStringLiteral("20.0 fps  カメラ 25.0  欠落 3  未表示 45")},
        {"no dropped count", StreamStatistics{10, std::nullopt, 0}, StreamStatistics{40, std::nullopt, 10},
         QStringLiteral("20.0 fps  カメラ 30.0  未表示 10")},
        // Counts from a new opening start again: no rate from the old ones.
        {"counts started again", StreamStatistics{500, 0, 0}, StreamStatistics{20, 0, 1},
         QStringLiteral("20.0 fps  欠落 0  未表示 1")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreerunStatistics statistics;
        statistics.start(t0, row.atStart);
        for (int i = 1; i <= 20; ++i)
            statistics.frameShown(t0 + i * 50ms - 1ms);
        EXPECT_EQ(statistics.update(t0 + 1s, row.atOneSecond), row.line);
    }
}

TEST(FreerunStatistics, CountsOnlyTheFramesOfTheLastSecond)
{
    const FreerunStatistics::Clock::time_point t0{};
    FreerunStatistics statistics;
    statistics.start(t0, StreamStatistics{0, 0, 0});
    for (int i = 1; i <= 20; ++i)
        statistics.frameShown(t0 + i * 50ms - 1ms);
    EXPECT_EQ(statistics.update(t0 + 1s, StreamStatistics{25, 0, 5}), QStringLiteral("20.0 fps  カメラ 25.0  欠落 0  未表示 5"));
    // The next second shows 10 frames and a camera that slowed down.
    for (int i = 1; i <= 10; ++i)
        statistics.frameShown(t0 + 1s + i * 100ms - 1ms);
    EXPECT_EQ(statistics.update(t0 + 2s, StreamStatistics{35, 0, 5}), QStringLiteral("10.0 fps  カメラ 10.0  欠落 0  未表示 5"));
    // A stall: nothing in the last second.
    EXPECT_EQ(statistics.update(t0 + 3s, StreamStatistics{35, 0, 5}), QStringLiteral("0.0 fps  カメラ 0.0  欠落 0  未表示 5"));
}

} // namespace
