// The view: zoom buttons, the AScope switch and the layout that follows the window's size.
#include "main_window/frmMain.h"

#include "main_window/WindowLayout.h"

#include <QCheckBox>
#include <QPushButton>

namespace qon {
namespace {

constexpr double zoomStep = 0.1;
constexpr double zoomPlusLimit = 4.0;
constexpr double zoomMinusLimit = 0.5;

} // namespace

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
    QonDisplayEx1->setZoom(1.0);
    cmdDispPlus->setEnabled(true);
    cmdDispMinus->setEnabled(true);
}

void frmMain::cmdDispFull_Click()
{
    const std::int32_t imageWidth = QonImage1.ImageWidth();
    const std::int32_t imageHeight = QonImage1.ImageHeight();
    // Before the first frame the image has no size and there is nothing to fit.
    if (imageWidth <= 0 || imageHeight <= 0)
        return;
    // Layout units are pixels here, so the conversion by the screen's pixel size is the identity.
    const double zx = static_cast<double>(QonDisplayEx1->width()) / static_cast<double>(imageWidth);
    const double zy = static_cast<double>(QonDisplayEx1->height()) / static_cast<double>(imageHeight);
    const double zoom = zx < zy ? zx : zy;
    QonDisplayEx1->setZoom(zoom);
    cmdDispPlus->setEnabled(true);
    cmdDispMinus->setEnabled(true);
}

void frmMain::cmdDispPlus_Click()
{
    QonDisplayEx1->setZoom(QonDisplayEx1->Zoom() + zoomStep);
    // The limit is checked on the factor the display reports, not on the one computed here.
    cmdDispPlus->setEnabled(QonDisplayEx1->Zoom() <= zoomPlusLimit);
    cmdDispMinus->setEnabled(true);
}

void frmMain::cmdDispMinus_Click()
{
    QonDisplayEx1->setZoom(QonDisplayEx1->Zoom() - zoomStep);
    cmdDispMinus->setEnabled(QonDisplayEx1->Zoom() >= zoomMinusLimit);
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
