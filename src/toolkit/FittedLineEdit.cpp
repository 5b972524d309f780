#include "toolkit/FittedLineEdit.h"

#include "toolkit/FittedFont.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qon {
namespace {

// QLineEdit keeps this gap on each side of its text, and one pixel for the cursor.
constexpr int innerMargin = 2;

} // namespace

FittedLineEdit::FittedLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
    connect(this, &QLineEdit::textChanged, this, &FittedLineEdit::fit);
    fit();
}

int FittedLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    return contents.width() - 2 * innerMargin - 1;
}

void FittedLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fit();
}

void FittedLineEdit::fit()
{
    const QFont base = parentWidget() ? parentWidget()->font() : QApplication::font();
    const QFont fitted = fittedFont(base, text(), textRoom());
    if (fitted != font())
        setFont(fitted);
    // Show the text from its start, as a box that is not being edited does.
    setCursorPosition(0);
}

} // namespace qon
