#pragma once

// The program's real main window on a simulated camera (or any camera a configuration
// describes), for benchmarks: the real capture control, display, stopwatch and file writer.
// Only the two things a person would do are scripted: the configuration dialog answers with a
// file written here, and message boxes are counted instead of waiting for OK.

#include "app/RealParts.h"
#include "dialogs/IVideoConfFileDialog.h"
#include "imaging/controls/IQonDisplayEx.h"
#include "main_window/frmMain.h"
#include "toolkit/MessageBoxes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

namespace qon::bench {

class CountingMessageBoxes final : public IMessageBoxes {
public:
    explicit CountingMessageBoxes(int& shown) : shown_(shown) {}
    using IMessageBoxes::show;
    void show(QWidget*, MessageIcon, const QString&, const QString&, const QString&) override { ++shown_; }

private:
    int& shown_;
};

class AnsweringConfDialog final : public IVideoConfFileDialog {
public:
    explicit AnsweringConfDialog(QString path) : path_(std::move(path)) {}
    void Show() override {}
    QString strVideoConfFilePath() const override { return path_; }

private:
    QString path_;
};

// `format` is "Mono8" or "RGB8"; `adjust` may replace parts (e.g. wrap the stopwatch).
class SimulatedWindow {
public:
    // The window on the camera that `configuration` (the text of a configuration file) describes.
    template <class Adjust>
    SimulatedWindow(const std::string& configuration, Adjust adjust)
    {
        const QString conf = dir_.filePath(QStringLiteral("bench.ini"));
        std::ofstream(conf.toStdString()) << configuration;
        confDialog_ = std::make_unique<AnsweringConfDialog>(conf);
        frmMain::Parts parts = realParts();
        parts.messages = std::make_unique<CountingMessageBoxes>(messagesShown);
        parts.makeConfFileDialog = [this](frmMain&, IMessageBoxes&) -> IVideoConfFileDialog* {
            return confDialog_.get();
        };
        adjust(parts);
        window_ = std::make_unique<frmMain>(std::move(parts));
        window_->Form_Load();
        QCoreApplication::processEvents();
    }
    template <class Adjust>
    SimulatedWindow(int width, int height, const char* format, int frameTimeMs, Adjust adjust)
        : SimulatedWindow("[Device]\nBackend=Simulator\nWidth=" + std::to_string(width) + "\nHeight="
                              + std::to_string(height) + "\nPixelFormat=" + format
                              + "\n[Simulator]\nFrameTimeMs=" + std::to_string(frameTimeMs) + "\n",
                          adjust)
    {
    }
    SimulatedWindow(int width, int height, const char* format, int frameTimeMs)
        : SimulatedWindow(width, height, format, frameTimeMs, [](frmMain::Parts&) {})
    {
    }

    frmMain& window() { return *window_; }
    IQonDisplayEx& display() { return *window_->findChild<IQonDisplayEx*>(QStringLiteral("QonDisplayEx1")); }
    void click(const char* name) { window_->findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); }
    // The paint that a ShowImage asked for, now rather than at the next turn of the event loop
    // (Qt asks the top-level window to repaint its dirty children).
    void paintNow() { QCoreApplication::sendPostedEvents(window_.get(), QEvent::UpdateRequest); }

    int messagesShown = 0;

private:
    QTemporaryDir dir_;
    std::unique_ptr<AnsweringConfDialog> confDialog_;
    std::unique_ptr<frmMain> window_;
};

} // namespace qon::bench
