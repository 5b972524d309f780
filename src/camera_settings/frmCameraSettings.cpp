/*
 * Runs the settings window: it reads the device's settings, builds a row for each and sends
 * changes back. deviceChanged() calls rebuild() when a device opens; from then on refresh()
 * updates the rows in place and falls back to rebuild() when the set of settings differs. Each
 * change goes through apply() or setBalance(), which set first and read everything back
 * afterwards. A timer also calls refresh() while an auto mode runs. shown_ holds the settings last
 * read and stays parallel to rows_.
 */
#include "camera_settings/frmCameraSettings.h"

#include "camera_settings/HistogramSection.h"
#include "camera_settings/SettingRow.h"
#include "imaging/convert/GreyWorld.h"
#include "imaging/core/QonImage.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qon {
namespace {

constexpr int followIntervalMs = 250;

// Compares identifiers and entries in order, and leaves out values, ranges and locks, which
// existing rows can take over.
bool sameShape(const std::vector<CameraSetting>& a, const std::vector<CameraSetting>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CameraSetting& x, const CameraSetting& y) {
        return x.id == y.id && x.choices == y.choices;
    });
}

// takeAt() hands over the layout item but not its widget, so both are deleted. The index stays 0
// because the remaining items move up.
void clearGrid(QGridLayout& grid)
{
    while (QLayoutItem* item = grid.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Keeps a reference to the image and the bare settings pointer, so both must outlive the window.
frmCameraSettings::frmCameraSettings(IQonCameraSettings* settings, const QonImage& image, QWidget* parent)
    : QWidget(parent, Qt::Tool), settings_(settings), image_(image)
{
    setObjectName(QStringLiteral("frmCameraSettings"));
    setWindowTitle(QStringLiteral("カメラ設定"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    cameraRows_ = new QWidget(this);
    cameraGrid_ = new QGridLayout(cameraRows_);
    cameraGrid_->setContentsMargins(0, 0, 0, 0);
    cameraGrid_->setColumnStretch(1, 1);
    layout->addWidget(cameraRows_);

    balanceGroup_ = new QGroupBox(QStringLiteral("表示のホワイトバランス"), this);
    balanceGroup_->setObjectName(QStringLiteral("grpViewBalance"));
    auto* balanceLayout = new QVBoxLayout(balanceGroup_);
    auto* balanceRows = new QWidget(balanceGroup_);
    balanceGrid_ = new QGridLayout(balanceRows);
    balanceGrid_->setContentsMargins(0, 0, 0, 0);
    balanceGrid_->setColumnStretch(1, 1);
    balanceLayout->addWidget(balanceRows);
    auto* balanceButtons = new QHBoxLayout;
    cmdBalanceOnce_ = new QPushButton(QStringLiteral("一回"), balanceGroup_);
    cmdBalanceOnce_->setObjectName(QStringLiteral("cmdBalanceOnce"));
    cmdBalanceOnce_->setToolTip(QStringLiteral("今のフレームの平均が灰色になるゲインにします"));
    cmdBalanceReset_ = new QPushButton(QStringLiteral("リセット"), balanceGroup_);
    cmdBalanceReset_->setObjectName(QStringLiteral("cmdBalanceReset"));
    balanceButtons->addWidget(cmdBalanceOnce_);
    balanceButtons->addWidget(cmdBalanceReset_);
    balanceButtons->addStretch(1);
    balanceLayout->addLayout(balanceButtons);
    layout->addWidget(balanceGroup_);

    histogram_ = new HistogramSection(this);
    layout->addWidget(histogram_);

    cmdSaveSettings_ = new QPushButton(QStringLiteral("設定をファイルに保存…"), this);
    cmdSaveSettings_->setObjectName(QStringLiteral("cmdSaveSettings"));
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(cmdSaveSettings_);
    layout->addLayout(saveRow);
    layout->addStretch(1);

    follow_ = new QTimer(this);
    follow_->setInterval(followIntervalMs);
    // The timer ticks from rebuild() until the device closes, but reads the device only while the
    // window is visible and an auto mode is on.
    connect(follow_, &QTimer::timeout, this, [this] {
        if (isVisible() && open_ && anyAutoRunning())
            refresh();
    });
    connect(cmdBalanceOnce_, &QPushButton::clicked, this, &frmCameraSettings::balanceOnce);
    connect(cmdBalanceReset_, &QPushButton::clicked, this, &frmCameraSettings::balanceReset);
    connect(cmdSaveSettings_, &QPushButton::clicked, this, &frmCameraSettings::saveRequested);
    // Comes last because it touches the buttons, the status line and the timer made above.
    deviceChanged(false);
}

// Opening replaces the rows; closing only disables them and stops the timer.
void frmCameraSettings::deviceChanged(bool open)
{
    open_ = open;
    if (open) {
        rebuild(settings_ ? settings_->GetCameraSettings() : std::vector<CameraSetting>{});
        return;
    }
    // The last device's rows stay in view, disabled: the window follows the device.
    follow_->stop();
    for (SettingRow* row : rows_)
        row->setEnabled(false);
    status_->setText(QStringLiteral("デバイスが開いていません。"));
    status_->show();
    cmdBalanceOnce_->setEnabled(false);
    cmdBalanceReset_->setEnabled(false);
    cmdSaveSettings_->setEnabled(false);
}

void frmCameraSettings::frameShown()
{
    if (isVisible())
        histogram_->show(image_);
}

void frmCameraSettings::rebuild(const std::vector<CameraSetting>& settings)
{
    // The row objects do not own their widgets, which belong to the grids' parents; clearGrid()
    // deletes those.
    qDeleteAll(rows_);
    rows_.clear();
    clearGrid(*cameraGrid_);
    clearGrid(*balanceGrid_);
    int cameraRow = 0, balanceRow = 0;
    bool anyCamera = false, anyBalance = false;
    for (const CameraSetting& s : settings) {
        const bool balance = isViewBalance(s.id);
        QGridLayout& grid = balance ? *balanceGrid_ : *cameraGrid_;
        int& row = balance ? balanceRow : cameraRow;
        auto* r = new SettingRow(s, grid, row, balance ? *static_cast<QWidget*>(balanceGrid_->parentWidget()) : *cameraRows_);
        row += 2;
        (balance ? anyBalance : anyCamera) = true;
        connect(r, &SettingRow::changed, this, &frmCameraSettings::apply);
        rows_.push_back(r);
    }
    // View balance rows do not count here: a device offering only those still gets this message
    // above them.
    if (!anyCamera)
        status_->setText(QStringLiteral("このデバイスには、ここで変えられるカメラ設定がありません。"));
    else
        status_->clear();
    status_->setVisible(!status_->text().isEmpty());
    cameraRows_->setVisible(anyCamera);
    balanceGroup_->setVisible(anyBalance);
    cmdBalanceOnce_->setEnabled(anyBalance);
    cmdBalanceReset_->setEnabled(anyBalance);
    cmdSaveSettings_->setEnabled(settings_ != nullptr);
    shown_ = settings;
    follow_->start();
    adjustSize();
}

// Reads all settings again and updates the rows, or makes them afresh when the shape has changed.
void frmCameraSettings::refresh()
{
    if (!open_ || !settings_)
        return;
    const std::vector<CameraSetting> settings = settings_->GetCameraSettings();
    if (!sameShape(settings, shown_)) {
        rebuild(settings);
        return;
    }
    shown_ = settings;
    // Pairing by index holds because sameShape() has just confirmed the same settings in the same
    // order as when rows_ was built.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->show(settings[i]);
}

// Receives changed() from the rows. The outcome is shown after refresh(), since the rows' show()
// would otherwise wipe the failure text.
void frmCameraSettings::apply(SettingId id, double value)
{
    if (!open_ || !settings_)
        return;
    const SettingOutcome outcome = settings_->SetCameraSetting(id, value);
    // Other settings may follow this one (a frame rate's range follows the exposure; an auto
    // mode locks its value): every row reads back, then this one says how the set went.
    refresh();
    for (SettingRow* row : rows_) {
        // Looked up by id because refresh() may have replaced the rows.
        if (row->id() == id)
            row->showOutcome(outcome);
    }
    if (isViewBalance(id))
        Q_EMIT viewBalanceChanged();
}

// Takes the gains from the frame now in image_; without a frame nothing changes.
void frmCameraSettings::balanceOnce()
{
    if (!image_.holdsFrame())
        return;
    const ViewBalance b = greyWorld(image_);
    setBalance(b.red, b.green, b.blue);
}

void frmCameraSettings::balanceReset()
{
    setBalance(1.0, 1.0, 1.0);
}

// Sets all three gains before a single refresh and a single signal, so the frame is shown again
// once rather than three times.
void frmCameraSettings::setBalance(double red, double green, double blue)
{
    if (!open_ || !settings_)
        return;
    settings_->SetCameraSetting(SettingId::ViewBalanceRed, red);
    settings_->SetCameraSetting(SettingId::ViewBalanceGreen, green);
    settings_->SetCameraSetting(SettingId::ViewBalanceBlue, blue);
    refresh();
    Q_EMIT viewBalanceChanged();
}

// A choice's value is the index of its entry: with Off, Once, Continuous, a value of 2 counts as
// running. The size test comes before the lookup so that an index past the end is not read.
bool frmCameraSettings::anyAutoRunning() const
{
    return std::any_of(shown_.begin(), shown_.end(), [](const CameraSetting& s) {
        return isAutoMode(s.id) && s.isChoice() && static_cast<std::size_t>(s.value) < s.choices.size()
               && s.choices[static_cast<std::size_t>(s.value)] != "Off";
    });
}

void frmCameraSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed on the first showing only, so a position the user chose later is kept.
    if (!placed_ && parentWidget()) {
        // Beside the main window, where it hides nothing of the picture.
        const QRect main = parentWidget()->frameGeometry();
        QPoint at(main.right() + 8, main.top());
        if (const QScreen* screen = parentWidget()->screen()) {
            const QRect room = screen->availableGeometry();
            // With the main window from 400 to 1599, a width of 320 and a screen ending at 1919,
            // the right side would need 1927. The window then goes to 400 - 320 - 8 = 72, and no
            // further left than the screen's edge.
            if (at.x() + width() > room.right())
                at.setX(std::max(room.left(), main.left() - width() - 8));
        }
        move(at);
        placed_ = true;
    }
    // Users type exact exposures: the exposure box has the keyboard focus.
    for (SettingRow* row : rows_) {
        if (row->id() == SettingId::ExposureUs && row->numberBox()) {
            activateWindow();
            row->numberBox()->setFocus();
            row->numberBox()->selectAll();
            break;
        }
    }
    // Frames shown while the window was closed were not measured.
    histogram_->show(image_);
}

} // namespace qon
