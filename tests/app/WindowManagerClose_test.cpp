// The window manager's close request (WM_DELETE_WINDOW, sent to the real main window of the
// real program on an X server of the test's own) ends the program the first time, whatever the
// program is doing when it arrives: showing the configuration dialog, or a box that says the
// device did not open; waiting for the first frame of an opening device; or still in the
// dialog's event loop when the OK that opens the device was handled in the same pass as the
// request. That last one is made certain here by holding the program (SIGSTOP) while the OK
// click and the request are sent, as when it is busy while they come.
#include "support/ProgramOnX.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const QString dialogTitle = QStringLiteral("ビデオ設定ファイルの選択");
const QString configName = QStringLiteral("camera.ini");

// Where the controls are, in their windows' coordinates (the middle of each).
constexpr int firstFileX = 330, firstFileY = 66;
constexpr int okX = 460, okY = 300;
constexpr int reselectX = 96, reselectY = 346;

// Long enough for a start and an exit of the sanitized build.
constexpr int waitMs = 20000;

const char* const simulatedCamera = "[Device]\nBackend=Simulator\nWidth=640\nHeight=480\nPixelFormat=Mono8\n";
// Opens with code 4 (no Width), which a message box reports.
const char* const brokenCamera = "[Device]\nBackend=Simulator\nHeight=480\nPixelFormat=Mono8\n";
#ifdef QON_WITH_GSTREAMER
// A source whose first frame takes about a second to come; the open waits for it.
const char* const slowFirstFrame = "[Device]\nBackend=GStreamer\nWidth=320\nHeight=240\nPixelFormat=RGB8\n"
                                   "TimeoutMs=5000\n[GStreamer]\n"
                                   "Pipeline=videotestsrc is-live=true ! identity sleep-time=500000\n";
// A source whose frames never come out: the open fails after TimeoutMs (code 8), and a box says so.
const char* const noFirstFrame = "[Device]\nBackend=GStreamer\nWidth=320\nHeight=240\nPixelFormat=RGB8\n"
                                 "TimeoutMs=1000\n[GStreamer]\n"
                                 "Pipeline=videotestsrc is-live=true ! identity drop-probability=1\n";
#endif

void settle(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// What a window manager sends when the user closes `window`: a WM_PROTOCOLS client message
// naming WM_DELETE_WINDOW. Returns once the server has handled it.
bool sendCloseRequest(const QString& display, const QString& window)
{
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(display.toLatin1().constData(), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        return false;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = static_cast<xcb_window_t>(window.toULong());
    request.type = atom(connection.get(), "WM_PROTOCOLS");
    request.data.data32[0] = atom(connection.get(), "WM_DELETE_WINDOW");
    request.data.data32[1] = XCB_CURRENT_TIME;
    if (request.type == XCB_ATOM_NONE || request.data.data32[0] == XCB_ATOM_NONE)
        return false;
    xcb_send_event(connection.get(), 0, request.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&request));
    // A round trip: the request has been handled by the server when the answer comes.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    return xcb_connection_has_error(connection.get()) == 0;
}

// Whether `window` is mapped on a mapped parent; false once it has been hidden or destroyed.
bool viewable(const QString& display, const QString& window)
{
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(
        xcb_connect(display.toLatin1().constData(), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        return false;
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(
            connection.get(), xcb_get_window_attributes(connection.get(), static_cast<xcb_window_t>(window.toULong())),
            nullptr),
        &std::free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The program run in a folder of its own, whose only configuration file is camera.ini.
class Session {
public:
    Session(const QString& display, const char* config) : display_(display)
    {
        replaceConfig(config);
        program_.setWorkingDirectory(folder_.path());
        program_.setProcessEnvironment(qon::test::environmentWith(display));
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(qon::test::programPath(), {});
        if (program_.waitForStarted(waitMs))
            window_ = visibleWindow(QStringLiteral("^QONSample - "));
    }
    ~Session()
    {
        if (program_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(program_.processId()), SIGCONT);
            program_.kill();
            program_.waitForFinished(5000);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool started() const { return !window_.isEmpty(); }

    void replaceConfig(const char* config)
    {
        QFile file(QDir(folder_.path()).filePath(configName));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(config);
    }

    // Waits for the configuration dialog; empty when it did not come.
    QString dialog() { return visibleWindow(dialogTitle); }
    // The folder's file chosen in the dialog and OK pressed, which opens the device; returns once
    // the dialog has gone (the open may still be under way).
    bool open()
    {
        const QString shown = selectFile();
        if (shown.isEmpty() || !click(shown, okX, okY))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (viewable(display_, shown)) {
            if (waited.hasExpired(waitMs))
                return false;
            settle(20);
        }
        return true;
    }
    // The same, with the program held from just before the OK click until the close request
    // has been sent too: it handles both in one pass.
    bool openAndRequestCloseInOnePass()
    {
        const QString shown = selectFile();
        if (shown.isEmpty())
            return false;
        const auto pid = static_cast<pid_t>(program_.processId());
        ::kill(pid, SIGSTOP);
        const bool sent = click(shown, okX, okY) && requestClose();
        ::kill(pid, SIGCONT);
        return sent;
    }
    // The button that shows the configuration dialog again.
    bool reselect() { return click(window_, reselectX, reselectY); }
    bool requestClose() { return sendCloseRequest(display_, window_); }

    // Whether the program ended by itself, with status 0, within `ms`.
    bool endsWithin(int ms)
    {
        return program_.waitForFinished(ms) && program_.exitStatus() == QProcess::NormalExit
               && program_.exitCode() == 0;
    }

private:
    QString selectFile()
    {
        const QString shown = dialog();
        // Until the dialog has taken its first events; a click before that may fall past it.
        settle(150);
        if (shown.isEmpty() || !click(shown, firstFileX, firstFileY))
            return {};
        settle(100);
        return shown;
    }

    bool click(const QString& window, int x, int y) const
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                        QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }

    // The first window shown with a title that matches `title`, waiting for one; empty when
    // none came.
    QString visibleWindow(const QString& title) const
    {
        // Asked again and again rather than with --sync, which looks only every half second.
        QElapsedTimer waited;
        waited.start();
        QString found;
        while (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title},
                        &found)) {
            if (waited.hasExpired(waitMs))
                return {};
            settle(20);
        }
        return found.section(QLatin1Char('\n'), 0, 0);
    }

    // Whether xdotool did it within the time; `output` gets what it printed.
    bool xdotool(const QStringList& arguments, QString* output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(qon::test::environmentWith(display_));
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(waitMs)) {
            tool.kill();
            tool.waitForFinished(1000);
            return false;
        }
        if (output)
            *output = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    QString display_;
    QTemporaryDir folder_;
    QProcess program_;
    QString window_;
};

class WindowManagerClose : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One server for every run; it stays when the last client leaves between runs.
        server_ = new qon::test::XServer({QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x1024x24")});
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        if (!server_->installed())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server_->display().isEmpty()) << "Xvfb did not report its display";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
    }

    struct Case {
        const char* name;
        const char* config;
        // Drives the program up to and including the one close request; false when a step failed.
        std::function<bool(Session&)> closeWhile;
    };
    // Each case three times: a close lost one time in three gets through a test's nine runs
    // about once in forty.
    static void expectOneRequestEndsTheProgram(const Case& c, int runs = 3)
    {
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE(testing::Message() << c.name << ", run " << run);
            Session program(server_->display(), c.config);
            ASSERT_TRUE(program.started()) << "the main window did not come";
            ASSERT_TRUE(c.closeWhile(program)) << "the program could not be driven";
            QElapsedTimer sinceRequest;
            sinceRequest.start();
            EXPECT_TRUE(program.endsWithin(waitMs)) << "still running " << sinceRequest.elapsed()
                                                    << " ms after one close request";
        }
    }

    static qon::test::XServer* server_;
};

qon::test::XServer* WindowManagerClose::server_ = nullptr;

// Opens the device of the folder's file, then shows the dialog again; the device stays open
// meanwhile.
bool openThenReselect(Session& program)
{
    return program.open() && program.reselect();
}

// The one close request while the open goes on or right after it, `ms` after its OK.
std::function<bool(Session&)> requestCloseAfterOk(int ms, bool reopen)
{
    return [ms, reopen](Session& program) {
        if ((reopen && !openThenReselect(program)) || !program.open())
            return false;
        settle(ms);
        return program.requestClose();
    };
}

TEST_F(WindowManagerClose, WhileADialogOrMessageBoxOfTheProgramIsUp)
{
    const Case cases[] = {
        {"the configuration dialog at start", simulatedCamera,
         [](Session& program) { return !program.dialog().isEmpty() && program.requestClose(); }},
        {"the configuration dialog shown again", simulatedCamera,
         [](Session& program) {
             return openThenReselect(program) && !program.dialog().isEmpty() && program.requestClose();
         }},
        // The configuration is refused without a device: the box comes at once.
        {"the box that says the device did not open", brokenCamera, requestCloseAfterOk(500, false)},
    };
    for (const Case& c : cases)
        expectOneRequestEndsTheProgram(c);
}

TEST_F(WindowManagerClose, RightAfterAnOpen)
{
    const Case cases[] = {
        {"handled in one pass with the OK of the first open, at start", simulatedCamera,
         [](Session& program) { return program.openAndRequestCloseInOnePass(); }},
        // The box that this open shows once the window has gone would call off the quit.
        {"handled in one pass with the OK of an open that fails, from the dialog shown again", simulatedCamera,
         [](Session& program) {
             if (!openThenReselect(program))
                 return false;
             program.replaceConfig(brokenCamera);
             return program.openAndRequestCloseInOnePass();
         }},
        {"sent once the dialog has gone", simulatedCamera, requestCloseAfterOk(0, false)},
    };
    for (const Case& c : cases)
        expectOneRequestEndsTheProgram(c);
}

TEST_F(WindowManagerClose, WhileAnOpenWaitsForItsFirstFrame)
{
#ifndef QON_WITH_GSTREAMER
    GTEST_SKIP() << "the GStreamer back end, whose sources can be made slow to give a first frame, is not built";
#else
    const Case cases[] = {
        {"the first open", slowFirstFrame, requestCloseAfterOk(300, false)},
        {"an open from the dialog shown again", slowFirstFrame, requestCloseAfterOk(300, true)},
        // The open then fails, and a box says so.
        {"a first frame that never comes", noFirstFrame, requestCloseAfterOk(300, false)},
    };
    for (const Case& c : cases)
        expectOneRequestEndsTheProgram(c);
#endif
}

} // namespace
