/*
 * Refits the label's font after each change of its text or size.
 */
#include "toolkit/FittedLabel.h"

#include "toolkit/FittedFont.h"

#include <QApplication>

namespace qon {

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void FittedLabel::setFittedText(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    fit();
}

void FittedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void FittedLabel::fit()
{
    // Fitting starts from the parent's font, because the label's own may already be shrunk and the
    // text could then never grow back.
    const QFont base = parentWidget() ? parentWidget()->font() : QApplication::font();
    const QFont fitted = fittedFont(base, text(), contentsRect().width());
    if (fitted != font())
        setFont(fitted);
}

} // namespace qon
