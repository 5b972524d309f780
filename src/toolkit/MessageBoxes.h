#pragma once

#include <QString>

class QWidget;

namespace qon {

enum class MessageIcon { None, Warning };

// Modal message boxes with an OK button only. Windows show every message through this seam,
// so tests can record them and run code inside the modal wait.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Returns when the user has closed the box. `details`, when not empty, is the reason behind
    // the message (a path, the system's error text), shown on request below the fixed text.
    virtual void show(QWidget* parent, MessageIcon icon, const QString& title, const QString& text,
                      const QString& details) = 0;
    void show(QWidget* parent, MessageIcon icon, const QString& title, const QString& text)
    {
        show(parent, icon, title, text, QString());
    }
};

// The program's error box: warning icon, title "エラー".
void showErrorBox(IMessageBoxes& boxes, QWidget* parent, const QString& text, const QString& details = QString());
// Device error text: the prefix, then the code in plain decimal, then ")".
QString withErrorCode(const QString& prefixEndingInParenthesis, int code);

class QtMessageBoxes final : public IMessageBoxes {
public:
    using IMessageBoxes::show;
    void show(QWidget* parent, MessageIcon icon, const QString& title, const QString& text,
              const QString& details) override;
};

} // namespace qon
