/*
 * Formats durations in milliseconds and compares the text exactly, first under the C locale and
 * then under locales with a decimal comma or a grouping habit.
 */
#include "main_window/GrabTimeText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double milliseconds;
    const char* expected;
};

TEST(GrabTimeText, TwoDecimalsRoundedHalfAwayFromZeroWithTheLocaleSeparator)
{
    const QLocale c = QLocale::c();
    // 0.125 is an exact tie, which rounding half to even would turn into 0.12. The double nearest
    // 0.995 lies just below it, yet 1.00 is expected. -0.001 must lose its sign.
    for (const Case& t : {Case{0.0, "0.00ms"}, Case{5.0, "5.00ms"}, Case{100.0, "100.00ms"},
                          Case{0.125, "0.13ms"}, Case{12.5, "12.50ms"}, Case{0.004, "0.00ms"},
                          Case{-0.001, "0.00ms"}, Case{1234.567, "1234.57ms"}, Case{0.995, "1.00ms"}}) {
        EXPECT_EQ(qon::grabTimeText(t.milliseconds, c).toStdString(), t.expected) << t.milliseconds;
    }
    // A comma-decimal locale, and no thousands grouping in any locale.
    EXPECT_EQ(qon::grabTimeText(0.125, QLocale(QLocale::German)).toStdString(), "0,13ms");
    EXPECT_EQ(qon::grabTimeText(1234.5, QLocale(QLocale::German)).toStdString(), "1234,50ms");
    EXPECT_EQ(qon::grabTimeText(1234.5, QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(),
              "1234.50ms");
}

} // namespace
