#pragma once

// The real program as its users run it, for benchmarks: a private X server (Xvfb with one fixed
// 1280 x 1024 screen, no TCP listener, no window manager), the QONSample executable of this
// build on it, driven with xdotool as a person would drive it, and pictures of its windows
// taken from the server.

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qon::bench {

class XServer {
public:
    XServer()
    {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-noreset")});
        if (server_.waitForStarted(5000) && server_.waitForReadyRead(10000))
            display_ = QLatin1Char(':') + QString::fromLatin1(server_.readLine()).trimmed();
    }
    ~XServer()
    {
        // Its own signal handling removes its lock and socket files.
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(1000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when the server did not start.
    const QString& display() const { return display_; }
    qint64 processId() const { return server_.processId(); }

    // The environment of a client of this server: the real platform plugin, this display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display_);
        return env;
    }

    // xdotool's output, trimmed; a null string when it failed or did not end within 10 s.
    QString xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished(1000);
            return {};
        }
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // The first window whose title matches `title` (a regular expression), waiting for it; empty
    // when none appeared.
    QString window(const QString& title) const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title})
            .section(QLatin1Char('\n'), 0, 0);
    }

    // A click of the left button at `x`, `y` of `window`.
    bool click(const QString& window, int x, int y) const
    {
        return !xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                         QString::number(y), QStringLiteral("click"), QStringLiteral("1")})
                    .isNull();
    }

    // The pointer to `x`, `y` of `window`, without a click.
    bool pointTo(const QString& window, int x, int y) const
    {
        return !xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                         QString::number(y)})
                    .isNull();
    }

    // `count` turns of the wheel away from the user at `x`, `y` of `window`, with the Alt key held
    // when `alt`.
    bool wheelUp(const QString& window, int x, int y, int count, bool alt) const
    {
        QStringList arguments{QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                              QString::number(y)};
        if (alt)
            arguments << QStringLiteral("keydown") << QStringLiteral("alt");
        arguments << QStringLiteral("click") << QStringLiteral("--repeat") << QString::number(count)
                  << QStringLiteral("--delay") << QStringLiteral("5") << QStringLiteral("4");
        if (alt)
            arguments << QStringLiteral("keyup") << QStringLiteral("alt");
        return !xdotool(arguments).isNull();
    }

    // What the screen shows in `area` of `window` (in the window's coordinates); a null image
    // when the server cannot give it.
    QImage picture(const QString& window, const QRect& area) const
    {
        struct Disconnect {
            void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
        };
        const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(display_.toLatin1().constData(), nullptr));
        if (xcb_connection_has_error(connection.get()) != 0)
            return {};
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
        const auto id = static_cast<xcb_window_t>(window.toULong());
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(connection.get(),
                                            xcb_translate_coordinates(connection.get(), id, screen->root,
                                                                      static_cast<std::int16_t>(area.x()),
                                                                      static_cast<std::int16_t>(area.y())),
                                            nullptr),
            &std::free);
        if (!origin)
            return {};
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection.get(),
                                xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, origin->dst_x,
                                              origin->dst_y, static_cast<std::uint16_t>(area.width()),
                                              static_cast<std::uint16_t>(area.height()), ~0u),
                                nullptr),
            &std::free);
        // The screen is 24 bits deep, each pixel in 32 bits: QImage's RGB32 in memory.
        const auto bytes = static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()) * 4;
        if (!image || image->depth != 24 || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != bytes)
            return {};
        QImage result(area.size(), QImage::Format_RGB32);
        std::memcpy(result.bits(), xcb_get_image_data(image.get()), bytes);
        return result;
    }

private:
    QProcess server_;
    QString display_;
};

// Lets the program handle what it was sent (xdotool returns once the events are sent).
inline void settle(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace qon::bench
