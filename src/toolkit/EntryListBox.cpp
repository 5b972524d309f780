/*
 * Funnels double clicks and Return or Enter into one Chosen signal, both gated by the same test of
 * the item's flags, which addEntry clears for names that cannot be represented.
 */
#include "toolkit/EntryListBox.h"

#include "toolkit/Keys.h"

#include <QKeyEvent>

namespace qon {

EntryListBox::EntryListBox(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (isUsable(item))
            Q_EMIT Chosen(item);
    });
}

bool EntryListBox::isUsable(const QListWidgetItem* item)
{
    return item && item->flags().testFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

QListWidgetItem* EntryListBox::addEntry(const QString& text, bool representable)
{
    auto* item = new QListWidgetItem(text, this);
    if (!representable) {
        item->setFlags(Qt::NoItemFlags);
        item->setToolTip(QStringLiteral("この名前は文字に正しく変換できないため選択できません"));
    }
    return item;
}

void EntryListBox::keyPressEvent(QKeyEvent* event)
{
    // With no current item, or a greyed one, the key goes to the base class like any other and
    // raises no Chosen.
    if (isReturnKey(*event) && isUsable(currentItem())) {
        Q_EMIT Chosen(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace qon
