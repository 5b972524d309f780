/*
 * Defines the confirming key in one place and, through an event filter on a button, turns its
 * press into a click.
 */
#include "toolkit/Keys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace qon {
namespace {

class ReturnPresses final : public QObject {
public:
    explicit ReturnPresses(QAbstractButton& button) : QObject(&button), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &button_ || event->type() != QEvent::KeyPress || !isReturnKey(*static_cast<QKeyEvent*>(event)))
            return false;
        button_.click();
        // Consumes the key press, so the button does not handle it a second time.
        return true;
    }

private:
    QAbstractButton& button_;
};

} // namespace

bool isReturnKey(const QKeyEvent& event)
{
    // Enter on the keypad arrives with KeypadModifier set, so that flag is masked out before the
    // comparison with no modifiers.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter);
}

void pressOnReturn(QAbstractButton& button)
{
    // The filter is a child of the button and is deleted with it.
    button.installEventFilter(new ReturnPresses(button));
}

} // namespace qon
