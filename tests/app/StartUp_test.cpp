// The real program starting against real X servers: one line and status 2 without a display
// (X's, or Wayland's where Qt would choose it), and a clean start on a server that goes away
// when its last client leaves (Xvfb's default reset, made final here with -terminate), which a
// start-up check that drops its own connection before Qt connects would let slip away.
#include "support/ProgramOnX.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using qon::test::environmentWith;
using qon::test::programPath;

// A Unix socket listening at `path`, as a Wayland compositor's; closed at once, it leaves a
// dead one behind, whose connections are refused. The caller closes it.
int listeningSocket(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(StartUp, WithoutADisplayItSaysSoInOneLineAndExitsWithStatusTwo)
{
    // Qt's own choice of display decides which one is checked: X's unless QT_QPA_PLATFORM or a
    // Wayland session says Wayland.
    QTemporaryDir runtime;
    const QString dead = runtime.filePath(QStringLiteral("wayland-dead"));
    const int deadFd = listeningSocket(dead);
    ASSERT_GE(deadFd, 0);
    close(deadFd);
    using Variables = std::vector<std::pair<QString, QString>>;
    const Variables deadWayland{{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()},
                                {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-dead")}};
    struct Case {
        const char* name;
        QString display;
        Variables more;
        std::vector<const char*> says;
    } const cases[] = {
        {"DISPLAY not set", QString(), {}, {"no display found (DISPLAY is not set)"}},
        {"no server behind DISPLAY", QStringLiteral(":4093"), {}, {"cannot open the display :4093"}},
        {"a dead Wayland socket, Qt choosing X", QString(), deadWayland, {"no display found (DISPLAY is not set)"}},
        {"a Wayland session with a dead socket", QString(),
         Variables{deadWayland[0], deadWayland[1], {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")}},
         {"cannot connect to the Wayland display ", "/wayland-dead", "DISPLAY is not set"}},
        {"QT_QPA_PLATFORM=wayland and no socket at the absolute path", QStringLiteral(":4093"),
         Variables{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")},
                   {QStringLiteral("WAYLAND_DISPLAY"), runtime.filePath(QStringLiteral("none"))}},
         {"cannot connect to the Wayland display /", "/none;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environmentWith(c.display);
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        for (const auto& [name, value] : c.more)
            env.insert(name, value);
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(programPath(), {});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 2);
        const QString said = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
        for (const char* part : c.says)
            EXPECT_TRUE(said.contains(QLatin1String(part))) << said.toStdString();
    }
}

TEST(StartUp, AWaylandSocketThatAnswersIsLeftToQt)
{
    // Qt goes on to its Wayland plugin (which this socket never answers, or which is missing);
    // the program's own line never comes.
    QTemporaryDir runtime;
    const int live = listeningSocket(runtime.filePath(QStringLiteral("wayland-1")));
    ASSERT_GE(live, 0);
    QProcessEnvironment env = environmentWith(QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-1"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(programPath(), {});
    ASSERT_TRUE(run.waitForStarted(5000));
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished(5000);
    }
    close(live);
    const QString said = QString::fromUtf8(run.readAllStandardError());
    EXPECT_FALSE(said.contains(QLatin1String("start it in a graphical session"))) << said.toStdString();
}

TEST(StartUp, StartsOnAServerThatEndsWithItsLastClient)
{
    // Each start on a fresh server, which ends as soon as its last client has gone.
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        const qon::test::XServer server({QStringLiteral("-terminate")});
        if (!server.installed())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not report its display";
        const QString display = server.display();

        QTemporaryDir folder;
        QProcess run;
        run.setWorkingDirectory(folder.path());
        run.setProcessEnvironment(environmentWith(display));
        run.start(programPath(), {});
        ASSERT_TRUE(run.waitForStarted(5000));
        // Still running, window and configuration dialog up, a while later: it connected.
        EXPECT_FALSE(run.waitForFinished(1500)) << run.readAllStandardError().toStdString();
        EXPECT_TRUE(server.running()) << "the server ended before the program connected";
        run.kill();
        run.waitForFinished(5000);
    }
}

} // namespace
