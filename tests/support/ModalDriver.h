#pragma once

#include <QDialog>

#include <functional>

namespace qon::test {

// Runs `act` on the modal dialog as soon as it is shown, from a timer of the nested event
// loop. A dialog still open `giveUpMs` later is rejected and the test fails, so a dialog that
// does not close never hangs the test.
void whenModalShown(std::function<void(QDialog&)> act, int giveUpMs = 5000);

} // namespace qon::test
