/*
 * Polls every 5 ms for a visible modal dialog, hands it to the test's action once, and records a
 * test failure if none appears or it stays open.
 */
#include "support/ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace qon::test {

void whenModalShown(std::function<void(QDialog&)> act, int giveUpMs)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act = std::move(act), giveUpMs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before act, whose own event loops would otherwise let the timer fire and run
            // it again.
            poll->stop();
            poll->deleteLater();
            act(*dialog);
            // Counted from act's return; a dialog destroyed meanwhile nulls the QPointer.
            QTimer::singleShot(giveUpMs, [watched = QPointer<QDialog>(dialog)] {
                if (watched && watched->isVisible()) {
                    ADD_FAILURE() << "the dialog stayed open";
                    watched->reject();
                }
            });
        } else if (clock.elapsed() > giveUpMs) {
            ADD_FAILURE() << "no modal dialog was shown";
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

} // namespace qon::test
