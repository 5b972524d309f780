// The view: zoom buttons, the AScope switch and the layout that follows the window's size.
#include "main_window/frmMain.h"

#include "main_window/WindowLayout.h"
#include "main_window/ZoomPolicy.h"

#include <QCheckBox>
#include <QPushButton>

namespace qon {

void frmMain::connectViewHandlers()
{
    connect(cmdDisp1, &QPushButton::clicked, this, &frmMain::cmdDisp1_Click);
    connect(cmdDispFull, &QPushButton::clicked, this, &frmMain::cmdDispFull_Click);
    connect(cmdDispPlus, &QPushButton::clicked, this, &frmMain::cmdDispPlus_Click);
    connect(cmdDispMinus, &QPushButton::clicked, this, &frmMain::cmdDispMinus_Click);
    connect(chkAScope, &QCheckBox::clicked, this, &frmMain::chkAScope_Click);
}

void frmMain::cmdDisp1_Click()
{
    QonDisplayEx1->setZoom(zoom_policy::oneToOne);
    cmdDispPlus->setEnabled(true);
    cmdDispMinus->setEnabled(true);
}

void frmMain::cmdDispFull_Click()
{
    const QSize image(QonImage1.ImageWidth(), QonImage1.ImageHeight());
    // Before the first frame the image has no size and there is nothing to fit.
    const std::optional<double> zoom = zoom_policy::fit(QonDisplayEx1->screenPixelSize(), image);
    if (!zoom)
        return;
    QonDisplayEx1->setZoom(*zoom);
    cmdDispPlus->setEnabled(true);
    cmdDispMinus->setEnabled(true);
}

void frmMain::cmdDispPlus_Click()
{
    QonDisplayEx1->setZoom(zoom_policy::plus(QonDisplayEx1->Zoom()));
    // The limit is checked on the factor the display reports, not on the one computed here.
    cmdDispPlus->setEnabled(zoom_policy::plusEnabled(QonDisplayEx1->Zoom()));
    cmdDispMinus->setEnabled(true);
}

void frmMain::cmdDispMinus_Click()
{
    QonDisplayEx1->setZoom(zoom_policy::minus(QonDisplayEx1->Zoom()));
    cmdDispMinus->setEnabled(zoom_policy::minusEnabled(QonDisplayEx1->Zoom()));
    cmdDispPlus->setEnabled(true);
}

void frmMain::chkAScope_Click()
{
    QonDisplayEx1->setAScope(chkAScope->isChecked() ? 1 : 0);
}

void frmMain::Form_Resize()
{
    if (isMinimized())
        return;
    using namespace window_layout;
    laidOutFrame_ = frameGeometry().size() - size();
    const auto outer = [this] { return outerSize(size(), laidOutFrame_); };
    // Each resize below raises this handler again for the size it sets.
    if (outer().width() < smallestOuterSize.width())
        resize(width() + smallestOuterSize.width() - outer().width(), height());
    if (outer().height() < smallestOuterSize.height())
        resize(width(), height() + smallestOuterSize.height() - outer().height());
    QonDisplayEx1->resize(viewSize(size()));
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager reports its frame after the first layout, typically with the move that
    // puts the frame around the window: the minimum is then checked again on the real frame.
    if (frameGeometry().size() - size() != laidOutFrame_)
        Form_Resize();
}

} // namespace qon
