// The real program starting against real X servers: one line and status 2 without a display,
// and a clean start on a server that goes away when its last client leaves (Xvfb's default
// reset, made final here with -terminate), which a start-up check that drops its own
// connection before Qt connects would let slip away.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/QONSample");
}

QProcessEnvironment environmentWith(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isNull())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    // In the sanitized build: the X keyboard library hands strndup a buffer without a final
    // NUL, within its bounds, which the strict string check reports though nothing is overrun.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty()) {
        asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    }
    return env;
}

TEST(StartUp, WithoutADisplayItSaysSoInOneLineAndExitsWithStatusTwo)
{
    struct Case {
        const char* name;
        QString display;
        const char* says;
    } const cases[] = {
        {"DISPLAY not set", QString(), "no display found (DISPLAY is not set)"},
        {"no server behind DISPLAY", QStringLiteral(":4093"), "cannot open the display :4093"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess run;
        run.setProcessEnvironment(environmentWith(c.display));
        run.start(program(), {});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 2);
        const QString said = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
    }
}

TEST(StartUp, StartsOnAServerThatEndsWithItsLastClient)
{
    // Each start on a fresh server, which ends as soon as its last client has gone.
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        QProcess server;
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-terminate"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(5000))
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.waitForReadyRead(10000)) << "Xvfb did not report its display";
        const QString display = QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();

        QTemporaryDir folder;
        QProcess run;
        run.setWorkingDirectory(folder.path());
        run.setProcessEnvironment(environmentWith(display));
        run.start(program(), {});
        ASSERT_TRUE(run.waitForStarted(5000));
        // Still running, window and configuration dialog up, a while later: it connected.
        EXPECT_FALSE(run.waitForFinished(1500)) << run.readAllStandardError().toStdString();
        EXPECT_EQ(server.state(), QProcess::Running) << "the server ended before the program connected";
        run.kill();
        run.waitForFinished(5000);
        // Ended by its own signal handling, so it removes its lock and socket files.
        server.terminate();
        server.waitForFinished(5000);
    }
}

} // namespace
