// Free-run of the real window on a GStreamer source through the real capture control.
#include "main_window/frmMain.h"
#include "imaging/core/QonImage.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "support/Fakes.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

namespace {

using qon::test::MainWindowHarness;
using qon::test::spinEventLoop;
using qon::test::waitUntil;

struct GStreamerFreerunTest : ::testing::Test {
    qon::test::TempConfigDir dir;
    MainWindowHarness h{[](qon::frmMain::Parts& parts) {
        parts.video = std::make_unique<qon::QonVideo_Tesk>(qon::builtInBackends());
    }};
    // The bar's column of each frame shown: the frame's number in the stream.
    std::vector<int> shown;

    void open(const std::string& pipeline)
    {
        h.confDialog.answers = {QString::fromStdString(
            dir.write("cam.ini", "[Device]\nBackend=GStreamer\nWidth=64\nHeight=4\nPixelFormat=Mono8\n[GStreamer]\n"
                                 "Pipeline=" + pipeline + " pattern=bar horizontal-speed=-1\n"))};
        h.window->Form_Load();
        ASSERT_TRUE(h.window->videoOpen());
        h.display->onShow = [this](const qon::QonImage& image) {
            int column = -1;
            for (int x = 0; x < image.ImageWidth() && column < 0; ++x)
                if (image.row(0)[x] > 128 && image.row(0)[(x + 63) % 64] <= 128)
                    column = x;
            shown.push_back(column);
        };
    }
};

TEST_F(GStreamerFreerunTest, EachTickShowsANewFrameOfALiveSource)
{
    // 30 frames a second against a tick every 50 ms: every tick finds a frame it has not shown.
    open("videotestsrc is-live=true");
    h.click("cmdFreerun");
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= 12; }));
    h.click("cmdFreerun");
    EXPECT_EQ(h.window->freerun(), 0);
    EXPECT_TRUE(h.messages->shown.empty());
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const int step = (shown[i] - shown[i - 1] + 64) % 64;
        EXPECT_GE(step, 1) << "frame " << i << " was shown before";
        EXPECT_LT(step, 32) << "frame " << i;
    }
}

TEST_F(GStreamerFreerunTest, TheEndOfTheStreamEndsFreerunWithCode9)
{
    open("videotestsrc num-buffers=4");
    h.click("cmdFreerun");
    ASSERT_TRUE(waitUntil([&] { return !h.messages->shown.empty(); }));
    spinEventLoop(150);
    ASSERT_EQ(h.messages->shown.size(), 1u);
    EXPECT_EQ(h.messages->shown[0].text, QStringLiteral("取込エラー発生 (9)"));
    EXPECT_EQ(h.window->freerun(), 0);
    // Four frames in turn, then the failed attempt drawn once (with the last frame in it).
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3}));
}

} // namespace
