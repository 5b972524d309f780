#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

namespace qon::test {

// The control of that object name inside a window, as the tests reach it.
template <class Widget>
Widget* child(const QObject& window, const char* name)
{
    return window.findChild<Widget*>(QString::fromLatin1(name));
}

// The texts of a list's entries, in order.
inline QStringList itemTexts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// The entry that shows `name`; the folder lists indent their entries by depth.
inline QListWidgetItem* itemNamed(const QListWidget& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->text().trimmed() == name)
            return list.item(i);
    }
    return nullptr;
}

} // namespace qon::test
