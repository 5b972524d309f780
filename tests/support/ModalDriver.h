#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace qon::test {

// Drives a modal dialog from inside its exec(): every 10 ms `step` is offered the active modal
// dialog until it returns true (it has done its work). The dialog is then rejected if it is
// still open, and also when `step` has not finished within `timeoutMs`, so a test fails
// instead of hanging. Create it before the call that shows the dialog.
class ModalDriver {
public:
    explicit ModalDriver(std::function<bool(QDialog&)> step, int timeoutMs = 10000)
        : step_(std::move(step)), ticksLeft_(timeoutMs / 10)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    bool done() const { return done_; }

private:
    void tick()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (--ticksLeft_ <= 0)
            timer_.stop();
        if (!dialog)
            return;
        if (!done_ && ticksLeft_ > 0) {
            done_ = step_(*dialog);
            if (!done_)
                return;
        }
        timer_.stop();
        if (dialog->isVisible())
            dialog->reject();
    }

    std::function<bool(QDialog&)> step_;
    int ticksLeft_;
    bool done_ = false;
    QTimer timer_;
};

} // namespace qon::test
