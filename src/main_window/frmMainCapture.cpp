// Frame capture: the Grab command, the Freerun toggle and the free-run tick.
#include "main_window/frmMain.h"

#include "main_window/BusyCursor.h"
#include "main_window/ContinueOnError.h"
#include "main_window/GrabTimeText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace qon {
namespace {

const QString captureErrorPrefix = QStringLiteral("取込エラー発生 (");
constexpr int freerunIntervalMs = 50;
// A grab that took longer than this is a wait the user should see as one.
constexpr double momentMs = 200.0;
constexpr int externalTriggerEntry = 2;

} // namespace

void frmMain::connectCaptureHandlers()
{
    connect(cmdGrab, &QPushButton::clicked, this, &frmMain::cmdGrab_Click);
    connect(cmdFreerun, &QPushButton::clicked, this, &frmMain::cmdFreerun_Click);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
}

void frmMain::runCaptureCycle(CycleCaller caller)
{
    double elapsed = 0.0;
    std::int32_t code = 0;
    {
        // The busy cursor when this grab is likely to wait: the last one did, or it waits for
        // the external trigger. It is set up outside the measured time.
        std::optional<BusyCursor> busy;
        if (lastGrabMs_ > momentMs || (cboTrigger->isEnabled() && cboTrigger->currentIndex() == externalTriggerEntry))
            busy.emplace();
        // Only Grab lies between Start and GetElapsed: the time shown is the capture alone.
        step([&] { QonPerformanceCounter1->Start(); });
        step([&] { QonVideo_Tesk1->Grab(QonImage1); });
        step([&] { QonPerformanceCounter1->GetElapsed(elapsed); });
    }
    lastGrabMs_ = elapsed;
    step([&] { QonVideo_Tesk1->GetErrorCode(code); });
    if (code != 0) {
        // Free-run ends before the message, so no tick runs while it is open.
        if (caller == CycleCaller::Timer)
            step([&] { stopFreerun(); });
        step([&] { showErrorBox(*messages_, this, withErrorCode(captureErrorPrefix, code)); });
    }
    if (code == 0 || caller == CycleCaller::Timer) {
        step([&] { QonDisplayEx1->ShowImage(QonImage1); });
        frameShown(code == 0);
    }
    step([&] { txtGrabTime->setText(grabTimeText(elapsed)); });
}

void frmMain::frameShown(bool grabbed)
{
    if (cursor_)
        showReadout();
    if (grabbed && intFreerun == 1) {
        statistics_.frameShown(FreerunStatistics::Clock::now());
        recordFrame();
    }
    showHistogram();
}

void frmMain::cmdGrab_Click()
{
    cmdGrab->setEnabled(false);
    runCaptureCycle(CycleCaller::GrabButton);
    step([&] { cmdGrab->setEnabled(true); });
}

void frmMain::cmdFreerun_Click()
{
    if (intFreerun != 1) {
        Timer1->setInterval(freerunIntervalMs);
        Timer1->start();
        cmdGrab->setEnabled(false);
        cmdFreerun->setText(QStringLiteral("Stop"));
    } else {
        Timer1->stop();
        cmdGrab->setEnabled(true);
        cmdFreerun->setText(QStringLiteral("Freerun"));
    }
    intFreerun = static_cast<std::int16_t>((intFreerun + 1) % 2);
    freerunChanged();
}

void frmMain::Timer1_Timer()
{
    if (!blnVideoOpen)
        return;
    runCaptureCycle(CycleCaller::Timer);
}

} // namespace qon
