// The zoom buttons' rules without widgets: what each step sends and what it enables, on the
// factor read back, here the one sent (a display that keeps it exactly).
#include "main_window/ZoomPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

namespace zoom = qon::zoom_policy;

struct StepCase {
    const char* name;
    double start;
    int plusClicks, minusClicks;
    double zoom;
    bool plusEnabled, minusEnabled; // after the last step
};

// The expected factors are compared exactly, so they carry the rounding error of repeated
// addition. Thirty steps from 1.0 end at 4.000000000000003, just past the limit, where a single
// 1.0 + 30 * 0.1 would give 4.0 and leave plus enabled.
TEST(ZoomPolicy, StepsAddTheirTenthUnclampedAndTheLimitsJudgeTheFactorReadBack)
{
    const StepCase cases[] = {
        {"29 plus", 1.0, 29, 0, 3.9000000000000026, true, true},
        {"30 plus pass 4.0", 1.0, 30, 0, 4.000000000000003, false, true},
        {"5 minus", 1.0, 0, 5, 0.5000000000000001, true, true},
        {"6 minus pass 0.5", 1.0, 0, 6, 0.40000000000000013, true, false},
        {"minus after a small Full is sent below zero", 0.05, 0, 1, -0.05, true, false},
        {"plus after the minus limit", 0.40000000000000013, 1, 0, 0.50000000000000011, true, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for the display: each step starts from the factor the last one produced, so
        // errors build up as they do in the window.
        double shown = c.start;
        for (int i = 0; i < c.plusClicks; ++i)
            shown = zoom::plus(shown);
        for (int i = 0; i < c.minusClicks; ++i)
            shown = zoom::minus(shown);
        EXPECT_EQ(shown, c.zoom);
        EXPECT_EQ(zoom::plusEnabled(shown), c.plusEnabled);
        // Five minus steps leave 0.5000000000000001, still within the limit, so a sixth is allowed
        // and lands near 0.4.
        EXPECT_EQ(zoom::minusEnabled(shown), c.minusEnabled);
    }
}

TEST(ZoomPolicy, LimitsAreInclusiveAndAnythingButAFactorWithinThemDisables)
{
    EXPECT_TRUE(zoom::plusEnabled(4.0));
    // nextafter gives the closest double beyond the limit, so the check has no tolerance.
    EXPECT_FALSE(zoom::plusEnabled(std::nextafter(4.0, 5.0)));
    EXPECT_TRUE(zoom::minusEnabled(0.5));
    EXPECT_FALSE(zoom::minusEnabled(std::nextafter(0.5, 0.0)));
    // Every ordered comparison with NaN is false, so a limit test written as "not above 4.0" would
    // wrongly enable the button.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(zoom::plusEnabled(nan));
    EXPECT_FALSE(zoom::minusEnabled(nan));
}

struct FitCase {
    const char* name;
    QSize view, image;
    std::optional<double> zoom;
};

// The factor is the smaller of the view-to-image ratios: 537 / 640 = 0.8390625 against 509 / 480,
// about 1.06, so width decides. It is not held to the button limits, as 5.09 and 0.05 show.
TEST(ZoomPolicy, FullFitsTheSmallerAxisFactorAndNothingWithoutAnImage)
{
    const FitCase cases[] = {
        {"width decides", {537, 509}, {640, 480}, 0.8390625},
        {"height decides", {537, 509}, {480, 640}, 509.0 / 640.0},
        {"a tie", {200, 100}, {100, 50}, 2.0},
        {"an image smaller than the view", {537, 509}, {100, 100}, 5.09},
        {"a very wide image", {537, 509}, {10740, 480}, 0.05},
        {"no image", {537, 509}, {0, 0}, std::nullopt},
        {"no width", {537, 509}, {0, 480}, std::nullopt},
        {"no height", {537, 509}, {640, 0}, std::nullopt},
        {"a negative size", {537, 509}, {-640, -480}, std::nullopt},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so an empty result differs from any factor, even 0.
        EXPECT_EQ(zoom::fit(c.view, c.image), c.zoom);
    }
}

} // namespace
