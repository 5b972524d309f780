/*
 * Builds the error texts and shows messages in a blocking QMessageBox; showErrorBox goes through
 * the interface, so it works with whichever implementation it is handed.
 */
#include "toolkit/MessageBoxes.h"

#include <QMessageBox>

namespace qon {

void showErrorBox(IMessageBoxes& boxes, QWidget* parent, const QString& text, const QString& details)
{
    boxes.show(parent, MessageIcon::Warning, QStringLiteral("エラー"), text, details);
}

QString withErrorCode(const QString& prefixEndingInParenthesis, int code)
{
    // The prefix has to bring the opening parenthesis: "Error (" and -5 give "Error (-5)".
    return prefixEndingInParenthesis + QString::number(code) + QLatin1Char(')');
}

void QtMessageBoxes::show(QWidget* parent, MessageIcon icon, const QString& title, const QString& text,
                         const QString& details)
{
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title, text,
                    QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

} // namespace qon
