#include "toolkit/MessageBoxes.h"

#include <QMessageBox>

namespace qon {

void showErrorBox(IMessageBoxes& boxes, QWidget* parent, const QString& text)
{
    boxes.show(parent, MessageIcon::Warning, QStringLiteral("エラー"), text);
}

QString withErrorCode(const QString& prefixEndingInParenthesis, int code)
{
    return prefixEndingInParenthesis + QString::number(code) + QLatin1Char(')');
}

void QtMessageBoxes::show(QWidget* parent, MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, title, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace qon
