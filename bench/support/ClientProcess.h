#pragma once

// A program run as a client of the benchmark's X server, killed when it goes out of scope.

#include "XSession.h"

#include <QProcess>
#include <QStringList>

#include <sys/types.h>

namespace qon::bench {

class ClientProcess {
public:
    // `program` in `folder` (the benchmark's own when empty), with `extra` added to the
    // server's environment.
    ClientProcess(const XServer& x, const QString& program, const QStringList& arguments, const QString& folder = {},
                  const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment environment = x.environment();
        environment.insert(extra);
        process_.setProcessEnvironment(environment);
        if (!folder.isEmpty())
            process_.setWorkingDirectory(folder);
        // Nothing it prints goes into the benchmark's table.
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
        process_.waitForStarted(5000);
    }
    ~ClientProcess()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

private:
    QProcess process_;
};

} // namespace qon::bench
