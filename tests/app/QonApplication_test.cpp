// An exception that escapes an event handler is stopped where the toolkit dispatches events:
// the event loop, also a modal dialog's, goes on.
#include "support/ModalDriver.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A handler that fails: every event of its type throws, as a handler with a bug would. (Events
// without widget machinery: unwinding through Qt's input handling, which is built without
// cleanup, would leak Qt's own event data and hide the point under the leak checker.)
class Failing final : public QObject {
public:
    static inline const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    int handled = 0;

    bool event(QEvent* e) override
    {
        if (e->type() != type)
            return QObject::event(e);
        ++handled;
        throw std::runtime_error("thrown by a handler");
    }
};

TEST(EventHandlerGuard, AThrowingHandlerLeavesTheEventLoopWorking)
{
    Failing failing;
    QEvent sent(Failing::type);
    EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &sent)) << "the failed event counts as not handled";

    // Posted events and queued calls that throw, then one that does not: all run.
    bool later = false;
    QCoreApplication::postEvent(&failing, new QEvent(Failing::type));
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(0, [&] { later = true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(failing.handled, 2);
    EXPECT_TRUE(later);
}

TEST(EventHandlerGuard, AModalDialogKeepsItsLoopAfterAHandlerThrew)
{
    QDialog dialog;
    Failing failing;
    int ticks = 0;
    qon::test::ModalDriver driver([&](QDialog&) {
        if (++ticks == 1)
            QCoreApplication::postEvent(&failing, new QEvent(Failing::type));
        // Still driven from inside the same exec(): its loop survived the exception.
        return ticks == 3;
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(failing.handled, 1);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(ticks, 3);
}

} // namespace
