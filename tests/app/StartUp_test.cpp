// The real program starting against real X servers: one line and status 2 without a display,
// and a clean start on a server that goes away when its last client leaves (Xvfb's default
// reset, made final here with -terminate), which a start-up check that drops its own
// connection before Qt connects would let slip away.
#include "support/ProgramOnX.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qon::test::environmentWith;
using qon::test::programPath;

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
        run.start(programPath(), {});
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
