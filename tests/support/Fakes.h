#pragma once

// Recording fakes of the controls, dialogs and message boxes that frmMain works with. All
// fakes of one harness write to one CallLog, so the order of calls across them is one list.

#include "dialogs/IFileSaveDialog.h"
#include "dialogs/IVideoConfFileDialog.h"
#include "imaging/controls/IQonDisplayEx.h"
#include "imaging/controls/IQonFileAccess.h"
#include "imaging/controls/IQonPerformanceCounter.h"
#include "imaging/controls/IQonVideo_Tesk.h"
#include "main_window/frmMain.h"
#include "toolkit/MessageBoxes.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qon::test {

struct CallLog {
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> only(const std::string& prefix) const;
    int count(const std::string& call) const;
    void clear() { calls.clear(); }
};

// Members named in `failing` throw ControlError instead of doing their work.
struct Failing {
    std::set<std::string> failing;
    void failIf(const std::string& member) const;
};

class FakeVideo final : public IQonVideo_Tesk, public Failing {
public:
    explicit FakeVideo(CallLog& log) : log_(log) {}
    std::int32_t openCode = 0;
    std::int32_t grabCode = 0;
    std::int32_t deviceKind = 1;
    std::string openDetail; // GetErrorDetail's text after a failed Open
    int imageWidth = 4;
    int imageHeight = 3;
    // Runs inside Open, and inside Grab after the frame is written (to count, to look at the
    // window meanwhile or to spin an event loop).
    std::function<void()> onOpen;
    std::function<void()> onGrab;
    int grabs = 0;

    void ConfFilePath(const std::string& path) override;
    void Open() override;
    void Close() override;
    void GetErrorCode(std::int32_t& code) override;
    void GetErrorDetail(std::string& text) override;
    void GetDeviceKind(std::int32_t& kind) override;
    void SetTriggerMode(std::int32_t mode) override;
    void PrepareImage(QonImage& image) override;
    void Grab(QonImage& image) override;

private:
    CallLog& log_;
    std::int32_t lastCode_ = 0;
};

// Keeps the zoom exactly as set, as a double.
class FakeDisplay final : public IQonDisplayEx, public Failing {
public:
    explicit FakeDisplay(CallLog& log) : log_(log) {}
    double zoom = 1.0;
    std::int32_t aScope = 0;
    const QonImage* shown = nullptr;
    // Runs inside ShowImage, e.g. to keep a copy of each frame drawn.
    std::function<void(const QonImage&)> onShow;

    double Zoom() const override { return zoom; }
    void setZoom(double value) override;
    void setAScope(std::int32_t on) override;
    void ResetDisplay() override;
    void ShowImage(const QonImage& image) override;
    // The frame shown one to one, unscrolled: what the readout tests of the window need.
    std::optional<QPoint> framePixelAt(QPointF position) const override;

private:
    CallLog& log_;
};

class FakeCounter final : public IQonPerformanceCounter, public Failing {
public:
    explicit FakeCounter(CallLog& log) : log_(log) {}
    double elapsed = 12.5;
    void Start() override;
    void GetElapsed(double& milliseconds) override;

private:
    CallLog& log_;
};

class FakeFileAccess final : public IQonFileAccess, public Failing {
public:
    explicit FakeFileAccess(CallLog& log) : log_(log) {}
    std::string fileName;
    void FileName(const std::string& path) override;
    void SaveImage(const QonImage& image) override;

private:
    CallLog& log_;
};

class RecordingMessageBoxes final : public IMessageBoxes {
public:
    explicit RecordingMessageBoxes(CallLog& log) : log_(log) {}
    struct Shown {
        MessageIcon icon;
        QString title;
        QString text;
        QString details;
    };
    std::vector<Shown> shown;
    // Runs while the box is "open", e.g. a nested event loop.
    std::function<void()> whileOpen;

    using IMessageBoxes::show;
    void show(QWidget* parent, MessageIcon icon, const QString& title, const QString& text,
              const QString& details) override;

private:
    CallLog& log_;
};

// Each Show takes the next scripted answer: a path means OK with that path, a null QString
// means the dialog was closed through its frame (the path stays as it was).
class FakeConfDialog final : public IVideoConfFileDialog, public Failing {
public:
    explicit FakeConfDialog(CallLog& log) : log_(log) {}
    std::deque<QString> answers;
    // Runs inside Show, while the dialog would be up.
    std::function<void()> whileOpen;
    QString path;
    void Show() override;
    QString strVideoConfFilePath() const override { return path; }

private:
    CallLog& log_;
};

class FakeSaveDialog final : public IFileSaveDialog, public Failing {
public:
    explicit FakeSaveDialog(CallLog& log) : log_(log) {}
    QString answer; // empty: Cancel
    std::function<void()> whileOpen;
    QString path;
    void setStrPattern(const QString& strPat) override;
    void setStrDefaultExtension(const QString& strExt) override;
    void setStrStartFolder(const QString& folder) override;
    void Show() override;
    QString strFilePath() const override { return path; }

private:
    CallLog& log_;
};

// frmMain built on fakes. The fakes stay reachable through the raw pointers; `adjust` may swap
// parts for real ones before the window is built (the pointer of a swapped fake becomes null).
struct MainWindowHarness {
    CallLog log;
    FakeConfDialog confDialog{log};
    FakeSaveDialog saveDialog{log};
    FakeVideo* video = nullptr;
    FakeDisplay* display = nullptr;
    FakeCounter* counter = nullptr;
    FakeFileAccess* fileAccess = nullptr;
    RecordingMessageBoxes* messages = nullptr;
    std::unique_ptr<frmMain> window;

    explicit MainWindowHarness(const std::function<void(frmMain::Parts&)>& adjust = {});
    ~MainWindowHarness();
    template <class Widget>
    Widget* child(const char* name) const
    {
        return window->findChild<Widget*>(QString::fromLatin1(name));
    }
    // Clicks a button of the window as the user does.
    void click(const char* name) const;
};

std::string toStd(const QString& text);

// Processes events until `condition` holds or `timeoutMs` have passed; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes events for `milliseconds`.
void spinEventLoop(int milliseconds);

} // namespace qon::test
