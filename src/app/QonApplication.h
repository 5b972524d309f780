#pragma once

#include <QApplication>

namespace qon {

// The program's application object: its name and user-interface font, and the one place where
// an exception that escaped an event handler is stopped. Qt's event loop cannot recover from
// an exception passing through it: a modal dialog would lose its loop, the next event crash.
class QonApplication final : public QApplication {
public:
    QonApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace qon
