// The value under the cursor and the free-run statistics in the left column of the window.
#include "imaging/controls/StreamStatistics.h"
#include "support/Fakes.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using qon::test::MainWindowHarness;
using qon::test::waitUntil;

// Sends mouse events to the display and runs free-run, then reads the two labels that report on
// them. The counts returned here are whatever a test last assigned, so it decides what the
// statistics line has to show. The window holds a plain pointer to this object, and start-up gives
// it a frame size of 40 by 30, which sets where the readout must go empty.
class FixedStatistics final : public qon::IQonStreamStatistics {
public:
    std::optional<qon::StreamStatistics> counts = qon::StreamStatistics{0, 0, 0};
    std::optional<qon::StreamStatistics> GetStreamStatistics() override { return counts; }
};

struct ReadoutTest : ::testing::Test {
    // Declared before the harness, which passes its address to the window, so it outlives that
    // window.
    FixedStatistics stream;
    MainWindowHarness h{[this](qon::frmMain::Parts& parts) { parts.streamStatistics = &stream; }};
    void SetUp() override
    {
        // The size has to be set before Form_Load, which prepares the image.
        h.video->imageWidth = 40;
        h.video->imageHeight = 30;
        h.confDialog.answers = {QStringLiteral("/cams/a.ini")};
        h.window->Form_Load();
    }
    QLabel* label(const char* name) const { return h.child<QLabel>(name); }
    QString readout() const { return label("lblReadout")->text(); }
    void moveTo(QPointF at, Qt::MouseButtons buttons = Qt::NoButton) const
    {
        QMouseEvent move(QEvent::MouseMove, at, h.display->viewport()->mapToGlobal(at), Qt::NoButton, buttons,
                         Qt::NoModifier);
        // sendEvent delivers at once, so the label can be read as soon as this returns.
        QApplication::sendEvent(h.display->viewport(), &move);
    }
    void leave() const
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(h.display->viewport(), &leave);
    }
};

TEST_F(ReadoutTest, TheLabelsSitBelowTheSettingsButtonAndStartEmpty)
{
    ASSERT_NE(label("lblReadout"), nullptr);
    ASSERT_NE(label("lblStatistics"), nullptr);
    EXPECT_EQ(label("lblReadout")->geometry(), QRect(8, 472, 177, 15));
    EXPECT_EQ(label("lblStatistics")->geometry(), QRect(8, 489, 177, 15));
    EXPECT_TRUE(readout().isEmpty());
    EXPECT_TRUE(label("lblStatistics")->text().isEmpty());
}

TEST_F(ReadoutTest, NamesThePixelUnderTheCursorFollowsNewFramesAndEmptiesOffTheFrame)
{
    moveTo({3.5, 2.5});
    EXPECT_TRUE(readout().isEmpty()) << "no frame yet";
    h.click("cmdGrab"); // the fake writes the grab's number into pixel 0, 0
    moveTo({0.5, 0.5});
    EXPECT_EQ(readout(), QStringLiteral("x 0  y 0  1"));
    // Positions are cut down, not rounded: 12.2 and 7.9 name pixel 12, 7.
    moveTo({12.2, 7.9});
    EXPECT_EQ(readout(), QStringLiteral("x 12  y 7  0"));
    // A new frame under a cursor that stays.
    moveTo({0.5, 0.5});
    h.click("cmdGrab");
    EXPECT_EQ(readout(), QStringLiteral("x 0  y 0  2"));
    // With the button held the readout goes on, and the view neither scrolls nor changes.
    const std::vector<std::string> before = h.log.calls;
    moveTo({5, 4}, Qt::LeftButton);
    EXPECT_EQ(readout(), QStringLiteral("x 5  y 4  0"));
    EXPECT_EQ(h.log.calls, before);
    EXPECT_EQ(h.display->horizontalScrollBar()->value(), 0);
    // Columns run from 0 to 39, so 40.5 is already outside.
    moveTo({40.5, 3});
    EXPECT_TRUE(readout().isEmpty()) << "right of the frame";
    // Goes back onto the frame first; otherwise the label would be empty before the leave event
    // came.
    moveTo({5, 4});
    leave();
    EXPECT_TRUE(readout().isEmpty()) << "the cursor left the view";
}

TEST_F(ReadoutTest, TheStatisticsShowDuringFreeRunOnceASecondAndEmptyWhenItStops)
{
    h.click("cmdFreerun");
    EXPECT_TRUE(label("lblStatistics")->text().isEmpty()) << "nothing before a second has passed";
    stream.counts = qon::StreamStatistics{25, 0, 5};
    ASSERT_TRUE(waitUntil([&] { return !label("lblStatistics")->text().isEmpty(); }, 3000));
    const QString line = label("lblStatistics")->text();
    // The end of the line holds the second and third counts, 0 and 5.
    EXPECT_TRUE(line.endsWith(QStringLiteral("  欠落 0  未表示 5"))) << line.toStdString();
    // The rates depend on timing, so only the fixed text around them is checked.
    EXPECT_TRUE(line.contains(QStringLiteral(" fps  カメラ "))) << line.toStdString();
    h.click("cmdFreerun");
    EXPECT_TRUE(label("lblStatistics")->text().isEmpty());
}

} // namespace
