#pragma once

// The QONSample executable of this build (beside the benchmark) on a benchmark's X server,
// driven by clicks as a person drives it: its configuration chosen in its own dialog, opened,
// one frame grabbed, a zoom chosen, then free-run turned on and off.

#include "ClientProcess.h"
#include "XSession.h"

#include <QCoreApplication>
#include <QRect>

namespace qon::bench {

class SampleProgram {
public:
    enum class Zoom { X1, Full };

    // Where the window shows the frame, in its own coordinates.
    static constexpr QRect viewArea{192, 0, 537, 509};

    // Started in `folder`, whose first file the configuration dialog lists first.
    SampleProgram(const XServer& x, const QString& folder)
        : x_(x), process_(x, QCoreApplication::applicationDirPath() + QStringLiteral("/QONSample"), {}, folder)
    {
    }

    // Opens the folder's first file, grabs one frame and shows it at `zoom`; false when the
    // window or its configuration dialog did not appear.
    bool open(Zoom zoom)
    {
        // Its title in full: the toolkit's hidden leader window is named after the program too.
        window_ = x_.window(QStringLiteral("^QONSample - "));
        const QString dialog = x_.window(QStringLiteral("ビデオ設定ファイルの選択"));
        if (!process_.running() || window_.isEmpty() || dialog.isEmpty())
            return false;
        settle(300);
        x_.click(dialog, 330, 66); // the first file
        settle(100);
        x_.click(dialog, 460, 300); // OK: the device opens
        settle(1000);
        x_.click(window_, 96, 56); // Grab
        settle(500);
        showAt(zoom);
        settle(200);
        return true;
    }

    // The zoom button "x1" or "Full", and the moment the view takes to follow.
    void showAt(Zoom zoom) const
    {
        x_.click(window_, 136, zoom == Zoom::X1 ? 202 : 234);
        settle(300);
    }

    // Free-run on when off, off when on.
    void clickFreerun() const { x_.click(window_, 96, 96); }

    const QString& window() const { return window_; }
    pid_t pid() const { return process_.pid(); }

private:
    const XServer& x_;
    ClientProcess process_;
    QString window_;
};

} // namespace qon::bench
