#pragma once

// The programs that read saved files in these tests: other implementations than the program's,
// which scripts/setup.sh installs. A test whose reader is missing fails, naming the package.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace qon::test {

// Whether `program` is on the PATH; else a message naming the package that brings it.
inline ::testing::AssertionResult installed(const char* program, const char* package)
{
    if (!QStandardPaths::findExecutable(QString::fromUtf8(program)).isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program << " is missing: scripts/setup.sh installs " << package;
}

// The standard output of a program run to its end, and its standard error into `errors` when
// given; empty, with a failure, when it fails.
inline QByteArray run(const QString& program, const QStringList& arguments, QByteArray* errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

// The first python3 on the PATH that imports `module`; empty when there is none.
inline QString pythonWith(const QString& module)
{
    for (const QString& folder : qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QString python = QDir(folder).filePath(QStringLiteral("python3"));
        if (!QFileInfo(python).isExecutable())
            continue;
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

// exiftool's tags of each file, numbers as numbers (-n), keyed by the file's path.
inline std::map<QString, QJsonObject> exifTags(const QStringList& files)
{
    std::map<QString, QJsonObject> tags;
    const QJsonArray read
        = QJsonDocument::fromJson(run(QStringLiteral("exiftool"), QStringList{"-j", "-n"} + files)).array();
    for (const QJsonValue& one : read)
        tags[one.toObject().value("SourceFile").toString()] = one.toObject();
    return tags;
}

} // namespace qon::test
