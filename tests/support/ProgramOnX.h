#pragma once

// The real program of this build run against X servers of the tests' own (Xvfb, no TCP
// listener, no window manager).

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qon::test {

// The QONSample executable of this build; the test programs are built beside it.
inline QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/QONSample");
}

// The environment of the program on `display` (a null string: without DISPLAY), with the real
// platform plugin instead of the tests' offscreen one.
inline QProcessEnvironment environmentWith(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isNull())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    // No session bus: the server is private, and the bus library's search for one through it
    // keeps a buffer that the leak check of the sanitized build reports when the program ends.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // In the sanitized build: the X keyboard library hands strndup a buffer without a final
    // NUL, within its bounds, which the strict string check reports though nothing is overrun.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty()) {
        asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    }
    return env;
}

// An Xvfb server that reports its display itself, so that tests running at the same time never
// pick the same one. Ended with SIGTERM, so that it removes its lock and socket files.
class XServer {
public:
    explicit XServer(const QStringList& moreArguments = {})
    {
        server_.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")}
                                                  + moreArguments);
        installed_ = server_.waitForStarted(5000);
        if (installed_ && server_.waitForReadyRead(10000))
            display_ = QLatin1Char(':') + QString::fromLatin1(server_.readLine()).trimmed();
    }
    ~XServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(1000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when Xvfb could not be started (it is not installed).
    bool installed() const { return installed_; }
    // Empty when the server did not report a display.
    const QString& display() const { return display_; }
    bool running() const { return server_.state() == QProcess::Running; }

private:
    QProcess server_;
    bool installed_ = false;
    QString display_;
};

} // namespace qon::test
