#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QProxyStyle>

namespace qon::test {

// Mouse and key input as the window system delivers it when the user acts.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A left click, press and release, at `pos` of `widget`.
inline void leftClick(QWidget* widget, QPoint pos)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// A double click: the first click, then the second press arrives as a double-click event.
inline void doubleClick(QWidget* widget, QPoint pos)
{
    leftClick(widget, pos);
    sendMouse(widget, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

inline void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
}

// Where the user clicks to reach `item`, scrolled into view first.
inline QPoint pointOf(QListWidget& list, const QListWidgetItem* item)
{
    list.scrollToItem(item);
    return list.visualItemRect(item).center();
}

inline void clickItem(QListWidget& list, const QListWidgetItem* item)
{
    leftClick(list.viewport(), pointOf(list, item));
}

inline void doubleClickItem(QListWidget& list, const QListWidgetItem* item)
{
    doubleClick(list.viewport(), pointOf(list, item));
}

// The style of a desktop set to open items with a single click.
class SingleClickStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace qon::test
