// A long run of capture cycles through the real window, controls and simulated camera: the
// window's memory must stay flat once the first cycles have warmed every cache up.
#include "app/RealParts.h"
#include "support/Fakes.h"
#include "support/TempConfig.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro under -fsanitize=address, while Clang answers through __has_feature. That
// query sits in a nested #if because a preprocessor without it could not parse the call.
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// The second field of statm is the resident set in pages, hence the scaling by the page size. If
// the file can't be read, both fields keep their 0 and so does the result.
long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long sizePages = 0;
    long residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}

TEST(CaptureSoak, ResidentMemoryStaysFlatOverTwentyThousandCycles)
{
    using namespace qon;
    using namespace qon::test;

    const TempConfigDir dir;
    const std::string conf =
        dir.write("soak.ini", simulatorConfig("Width=320\nHeight=240\nPixelFormat=RGB8", "FrameTimeMs=0"));

    CallLog log;
    FakeConfDialog confDialog(log);
    confDialog.answers.push_back(QString::fromStdString(conf));
    frmMain::Parts parts = realParts();
    auto messages = std::make_unique<RecordingMessageBoxes>(log);
    // Taken before the move: only the pointer changes owner, so the reference stays good while the
    // window's parts live.
    RecordingMessageBoxes& shown = *messages;
    parts.messages = std::move(messages);
    // The window gets a plain pointer to a local, so confDialog is declared before window and
    // outlives it.
    parts.makeConfFileDialog = [&](frmMain&, IMessageBoxes&) -> IVideoConfFileDialog* { return &confDialog; };
    frmMain window(std::move(parts));
    window.Form_Load();
    ASSERT_TRUE(window.videoOpen());
    auto* grab = window.findChild<QPushButton*>(QStringLiteral("cmdGrab"));
    ASSERT_NE(grab, nullptr);

    long afterWarmUp = 0;
    for (int cycle = 1; cycle <= 20000; ++cycle) {
        grab->click();
        // The paint that ShowImage asked for.
        QApplication::processEvents();
        // The baseline leaves 19000 cycles to measure. A leaked 320x240 RGB8 frame is 230400
        // bytes, so ten of them would already break the 2 MiB bound.
        if (cycle == 1000)
            afterWarmUp = residentBytes();
    }
    const long atEnd = residentBytes();
    RecordProperty("ResidentAfterCycle1000", std::to_string(afterWarmUp));
    RecordProperty("ResidentAfterCycle20000", std::to_string(atEnd));

    EXPECT_TRUE(shown.shown.empty()) << toStd(shown.shown.front().text);
    EXPECT_EQ(window.image().ImageWidth(), 320);
    // Skipped only here, so the message and image checks above still count in a sanitizer build.
    if (addressSanitizer)
        GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine, so resident memory grows by "
                        "design; its leak check covers this build";
    EXPECT_LE(atEnd - afterWarmUp, 2L * 1024 * 1024)
        << "after cycle 1000: " << afterWarmUp << " bytes, after cycle 20000: " << atEnd << " bytes";
}

} // namespace
