#pragma once

class QAbstractButton;
class QKeyEvent;

namespace qon {

// Return, or Enter of the keypad, without other modifiers: the key that confirms.
bool isReturnKey(const QKeyEvent& event);

// Return and Enter on `button`, while it has the focus, press it as Space does. The dialogs'
// buttons are no auto-default buttons, so Return elsewhere presses none of them.
void pressOnReturn(QAbstractButton& button);

} // namespace qon
