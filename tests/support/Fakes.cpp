/*
 * Plays the parts the main window works with, driven by scripted values and hooks that a test
 * sets. A recorded call is logged before anything else, may then throw through failIf, and
 * normally takes effect only afterwards, so the log also shows calls that failed. Hooks run nested
 * inside the call, where a test can look at the window or spin events. The harness builds the
 * window on one such set with a single log.
 */
#include "support/Fakes.h"

#include "imaging/controls/ControlError.h"
#include "imaging/core/QonImage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace qon::test {

std::string toStd(const QString& text)
{
    return text.toStdString();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns without
    // processing events.
    while (!condition() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Asked once more, so a change made by the last pass counts even past the deadline; the
    // condition must therefore bear being run again after success.
    return condition();
}

void spinEventLoop(int milliseconds)
{
    waitUntil([] { return false; }, milliseconds);
}

std::vector<std::string> CallLog::only(const std::string& prefix) const
{
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start, so "video.GetError" picks both
    // GetErrorCode and GetErrorDetail.
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return out;
}

int CallLog::count(const std::string& call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void Failing::failIf(const std::string& member) const
{
    // Names carry no object prefix: "Open" fails the call logged as "video.Open".
    if (failing.count(member))
        throw ControlError(member + " failed");
}

void FakeVideo::ConfFilePath(const std::string& path)
{
    log_.add("video.ConfFilePath(" + path + ")");
    failIf("ConfFilePath");
}

void FakeVideo::Open()
{
    log_.add("video.Open");
    failIf("Open");
    // Set before the hook, so code run by onOpen already reads this result; a throw above leaves
    // the previous code.
    lastCode_ = openCode;
    if (onOpen)
        onOpen();
}

void FakeVideo::Close()
{
    log_.add("video.Close");
    failIf("Close");
}

void FakeVideo::GetErrorCode(std::int32_t& code)
{
    log_.add("video.GetErrorCode");
    failIf("GetErrorCode");
    code = lastCode_;
}

void FakeVideo::GetErrorDetail(std::string& text)
{
    log_.add("video.GetErrorDetail");
    failIf("GetErrorDetail");
    text = lastCode_ != 0 ? openDetail : std::string();
}

void FakeVideo::GetDeviceKind(std::int32_t& kind)
{
    log_.add("video.GetDeviceKind");
    failIf("GetDeviceKind");
    kind = deviceKind;
}

void FakeVideo::SetTriggerMode(std::int32_t mode)
{
    log_.add("video.SetTriggerMode(" + std::to_string(mode) + ")");
    failIf("SetTriggerMode");
}

void FakeVideo::PrepareImage(QonImage& image)
{
    log_.add("video.PrepareImage");
    failIf("PrepareImage");
    image.allocate(PixelFormat::Mono8, imageWidth, imageHeight);
}

void FakeVideo::Grab(QonImage& image)
{
    log_.add("video.Grab");
    // Counted before the possible throw, so failed attempts are included.
    ++grabs;
    failIf("Grab");
    if (!image.isEmpty()) {
        image.beginFrame();
        // The first byte tells frames apart and wraps at 256: grab 257 writes 1 again.
        image.data()[0] = static_cast<std::uint8_t>(grabs);
        image.markUpdated();
    }
    // A nonzero grabCode still leaves the new frame in the image.
    lastCode_ = grabCode;
    if (onGrab)
        onGrab();
}

void FakeDisplay::setZoom(double value)
{
    char text[64];
    // Seventeen digits round-trip any double, so 0.1 is logged as 0.10000000000000001 and 1.0 as
    // 1.
    std::snprintf(text, sizeof text, "display.setZoom(%.17g)", value);
    log_.add(text);
    failIf("setZoom");
    zoom = value;
}

void FakeDisplay::setAScope(std::int32_t on)
{
    log_.add("display.setAScope(" + std::to_string(on) + ")");
    failIf("setAScope");
    aScope = on;
}

void FakeDisplay::ResetDisplay()
{
    log_.add("display.ResetDisplay");
    failIf("ResetDisplay");
    shown = nullptr;
}

void FakeDisplay::ShowImage(const QonImage& image)
{
    log_.add("display.ShowImage");
    failIf("ShowImage");
    // Only the address is kept: the image must stay alive while shown, and later changes to it are
    // seen here.
    shown = &image;
    if (onShow)
        onShow(image);
}

std::optional<QPoint> FakeDisplay::framePixelAt(QPointF position) const
{
    // Negative positions are refused before the cast, which would turn -0.5 into 0. The far edges
    // are exclusive: at width 4, x 3.9 gives 3 and 4.0 gives nothing.
    if (!shown || !shown->holdsFrame() || position.x() < 0 || position.y() < 0 || position.x() >= shown->ImageWidth()
        || position.y() >= shown->ImageHeight())
        return std::nullopt;
    return QPoint(static_cast<int>(position.x()), static_cast<int>(position.y()));
}

void FakeCounter::Start()
{
    log_.add("counter.Start");
    failIf("Start");
}

void FakeCounter::GetElapsed(double& milliseconds)
{
    log_.add("counter.GetElapsed");
    failIf("GetElapsed");
    milliseconds = elapsed;
}

void FakeFileAccess::FileName(const std::string& path)
{
    log_.add("file.FileName(" + path + ")");
    failIf("FileName");
    fileName = path;
}

void FakeFileAccess::SaveImage(const QonImage&)
{
    log_.add("file.SaveImage");
    failIf("SaveImage");
}

void RecordingMessageBoxes::show(QWidget*, MessageIcon icon, const QString& title, const QString& text,
                                 const QString& details)
{
    log_.add("message(" + toStd(title) + "|" + toStd(text) + ")");
    shown.push_back({icon, title, text, details});
    if (whileOpen)
        whileOpen();
}

void FakeConfDialog::Show()
{
    log_.add("confDialog.Show");
    failIf("Show");
    // The hook runs before the answer is taken, so it may still queue one; with none queued the
    // path stays.
    if (whileOpen)
        whileOpen();
    if (!answers.empty()) {
        const QString answer = answers.front();
        answers.pop_front();
        if (!answer.isNull())
            path = answer;
    }
}

void FakeSaveDialog::setStrPattern(const QString& strPat)
{
    log_.add("saveDialog.strPattern(" + toStd(strPat) + ")");
    failIf("strPattern");
}

void FakeSaveDialog::setStrDefaultExtension(const QString& strExt)
{
    log_.add("saveDialog.strDefaultExtension(" + toStd(strExt) + ")");
    failIf("strDefaultExtension");
}

void FakeSaveDialog::setStrStartFolder(const QString& folder)
{
    log_.add("saveDialog.strStartFolder(" + toStd(folder) + ")");
}

void FakeSaveDialog::Show()
{
    log_.add("saveDialog.Show");
    failIf("Show");
    if (whileOpen)
        whileOpen();
    // Cancel's empty answer replaces an earlier path too.
    path = answer;
}

MainWindowHarness::MainWindowHarness(const std::function<void(frmMain::Parts&)>& adjust)
{
    frmMain::Parts parts;
    auto fakeVideo = std::make_unique<FakeVideo>(log);
    video = fakeVideo.get();
    parts.video = std::move(fakeVideo);
    auto fakeCounter = std::make_unique<FakeCounter>(log);
    auto fakeFileAccess = std::make_unique<FakeFileAccess>(log);
    auto fakeMessages = std::make_unique<RecordingMessageBoxes>(log);
    counter = fakeCounter.get();
    fileAccess = fakeFileAccess.get();
    messages = fakeMessages.get();
    display = new FakeDisplay(log);
    parts.counter = std::move(fakeCounter);
    parts.fileAccess = std::move(fakeFileAccess);
    parts.messages = std::move(fakeMessages);
    parts.display = display;
    // The dialogs belong to the harness, and the lambda holds its address, so the harness must
    // stay in place while the window lives.
    parts.makeConfFileDialog = [this](frmMain&, IMessageBoxes&) -> IVideoConfFileDialog* {
        log.add("confDialog.create");
        return &confDialog;
    };
    parts.makeFileSaveDialog = [this](frmMain&, IMessageBoxes&) -> IFileSaveDialog* {
        log.add("saveDialog.create");
        return &saveDialog;
    };
    if (adjust) {
        adjust(parts);
        // Compared while parts still holds the pointers; the move into the window empties them.
        if (parts.video.get() != video)
            video = nullptr;
        if (parts.counter.get() != counter)
            counter = nullptr;
        if (parts.fileAccess.get() != fileAccess)
            fileAccess = nullptr;
        if (parts.messages.get() != messages)
            messages = nullptr;
    }
    window = std::make_unique<frmMain>(std::move(parts));
}

// Members die in reverse order: the window goes first, while the log and dialogs it uses still
// exist.
MainWindowHarness::~MainWindowHarness() = default;

void MainWindowHarness::click(const char* name) const
{
    child<QAbstractButton>(name)->click();
}

} // namespace qon::test
