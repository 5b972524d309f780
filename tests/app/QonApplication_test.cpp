// An exception that escapes an event handler is stopped where the toolkit dispatches events:
// the event loop, also a modal dialog's, goes on.
#include "support/ModalDriver.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A click as the window system delivers it: press and release through the event dispatch.
void clickAsTheUserDoes(QPushButton& button)
{
    const QPointF local = button.rect().center();
    const QPointF global = button.mapToGlobal(local);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &event);
    }
}

TEST(EventHandlerGuard, AThrowingHandlerLeavesTheEventLoopWorking)
{
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw std::runtime_error("thrown by a click handler");
    });
    button.show();
    clickAsTheUserDoes(button);
    clickAsTheUserDoes(button);
    EXPECT_EQ(clicks, 2);

    // A queued call that throws, then one that does not: both run.
    bool later = false;
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(0, [&] { later = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(later);
}

TEST(EventHandlerGuard, AModalDialogKeepsItsLoopAfterAHandlerThrew)
{
    QDialog dialog;
    auto* failing = new QPushButton(QStringLiteral("fail"), &dialog);
    QObject::connect(failing, &QPushButton::clicked, [] { throw std::runtime_error("thrown inside exec()"); });
    int ticks = 0;
    qon::test::ModalDriver driver([&](QDialog& shown) {
        if (++ticks == 1)
            clickAsTheUserDoes(*shown.findChild<QPushButton*>());
        // Still driven from inside the same exec(): its loop survived the exception.
        return ticks == 3;
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(ticks, 3);
}

} // namespace
