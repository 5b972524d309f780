#pragma once

#include <QString>

namespace qon {

// Names a control and puts it at its place in its parent, in pixels.
template <class Control>
Control* place(Control* control, const char* name, int x, int y, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, width, height);
    return control;
}

} // namespace qon
