// The qon-cameras command of this build, run as a user runs it. With the hardware back ends it
// searches the network too, so CTest runs this in a network namespace of only lo.
#include "imaging/backends/genicam/LoopbackOnly.h"
#include "support/FoundCameraFile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

class QonCameras : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QON_WITH_GENICAM
        ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint;
#endif
    }

    static Outcome run(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(QON_CAMERAS), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        Outcome r;
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }
    QTemporaryDir folder;
};

// Each camera's line starts with its id, its modes follow indented, one default among them; the
// simulated camera comes last.
TEST_F(QonCameras, ListsTheSimulatedCameraLastWithItsModes)
{
    const Outcome r = run({});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression modeLine(QStringLiteral("^  \\d+x\\d+:\\w+(@[0-9.]+)?(  from .+)?(  default)?$"));
    qsizetype simulator = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1Char(' ')))
            EXPECT_TRUE(modeLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
        else
            simulator = lines[i].startsWith(QStringLiteral("Simulator  Simulator")) ? i : -1;
    }
    ASSERT_GE(simulator, 0) << r.out.toStdString();
    const QStringList modes = lines.mid(simulator + 1);
    EXPECT_GE(modes.size(), 4);
    EXPECT_EQ(modes.filter(QStringLiteral("  default")).size(), 1);
    EXPECT_TRUE(modes.contains(QStringLiteral("  1280x1024:Mono12"))) << r.out.toStdString();
}

TEST_F(QonCameras, WritesAFileThatOpensAndPrintsItsPath)
{
    const Outcome r = run({QStringLiteral("--write"), folder.path(), QStringLiteral("Simulator"),
                       QStringLiteral("1280x1024:mono12")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    const QString path = r.out.trimmed();
    EXPECT_EQ(r.out, path + QLatin1Char('\n'));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("QONSample-Simulator_1280x1024_Mono12.ini")});
    qon::test::expectOpensAndGrabs(path.toStdString(), qon::CameraMode{1280, 1024, "Mono12", {}, std::nullopt});
}

// A bad id, a mode the camera lacks or a folder that cannot take the file: one line saying so,
// a status that is not 0, and no file.
TEST_F(QonCameras, ABadIdModeOrFolderIsOneLineAndAFailingStatus)
{
    const QString missing = folder.path() + QStringLiteral("/missing");
    const struct Case {
        QString folder, id, mode, says;
    } cases[] = {
        {folder.path(), QStringLiteral("NoSuchCamera"), QStringLiteral("640x480:Mono8"),
         QStringLiteral("NoSuchCamera")},
        {folder.path(), QStringLiteral("Simulator"), QStringLiteral("641x480:Mono8"), QStringLiteral("641x480:Mono8")},
        {folder.path(), QStringLiteral("Simulator"), QStringLiteral("640x480"), QStringLiteral("640x480")},
        {missing, QStringLiteral("Simulator"), QStringLiteral("640x480:Mono8"), missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.id + QLatin1Char(' ') + c.mode).toStdString());
        const Outcome r = run({QStringLiteral("--write"), c.folder, c.id, c.mode});
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(std::filesystem::is_empty(folder.path().toStdString()));
    }
}

} // namespace
