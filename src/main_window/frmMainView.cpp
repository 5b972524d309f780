// The view: zoom buttons, the AScope switch and the layout that follows the window's size.
#include "main_window/frmMain.h"

#include <QCheckBox>
#include <QPushButton>

namespace qon {
namespace {

constexpr double zoomStep = 0.1;
constexpr double zoomPlusLimit = 4.0;
constexpr double zoomMinusLimit = 0.5;
constexpr int minimumOuterWidth = 500;
constexpr int minimumOuterHeight = 400;
constexpr int displayRightMargin = 10;
constexpr int displayBottomMargin = 30;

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
    // Each resize below raises this handler again for the size it sets.
    if (frameGeometry().width() < minimumOuterWidth)
        resize(width() + minimumOuterWidth - frameGeometry().width(), height());
    if (frameGeometry().height() < minimumOuterHeight)
        resize(width(), height() + minimumOuterHeight - frameGeometry().height());
    QonDisplayEx1->resize(frameGeometry().width() - QonDisplayEx1->x() - displayRightMargin,
                          frameGeometry().height() - QonDisplayEx1->y() - displayBottomMargin);
}

} // namespace qon
