// The value under the cursor: the frame pixel the mouse is over, and its raw value(s).
#include "main_window/frmMain.h"

#include "imaging/measure/PixelReadout.h"
#include "toolkit/FittedLabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace qon {

void frmMain::connectReadoutHandlers()
{
    // Moves without a button held reach the filter only from a viewport that tracks the mouse.
    QonDisplayEx1->viewport()->setMouseTracking(true);
    QonDisplayEx1->viewport()->installEventFilter(this);
    // Scrolling (the wheel, the bars) moves the frame under a cursor that stays put.
    connect(QonDisplayEx1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &frmMain::showReadout);
    connect(QonDisplayEx1->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmMain::showReadout);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QonDisplayEx1->viewport()) {
        // Only watched: the view does with the mouse what it always did.
        switch (event->type()) {
        case QEvent::MouseMove:
            cursor_ = static_cast<QMouseEvent*>(event)->position();
            showReadout();
            break;
        case QEvent::Leave:
            cursor_.reset();
            showReadout();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::showReadout()
{
    const std::optional<QPoint> pixel = cursor_ ? QonDisplayEx1->framePixelAt(*cursor_) : std::nullopt;
    lblReadout->setFittedText(pixel ? QString::fromStdString(readoutText(QonImage1, pixel->x(), pixel->y())) : QString());
}

} // namespace qon
