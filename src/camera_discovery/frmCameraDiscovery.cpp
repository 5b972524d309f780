/*
 * Shows the cameras a background search finds, lets the user pick one and a mode, and writes a
 * configuration file for the pair. The first showing starts a search; its result is kept in
 * result_, whose order the camera list repeats, so a row number is an index into it. Choosing a
 * camera fills the mode list, whose rows index that camera's modes in the same way. Creating a
 * file records its path and accepts the dialog, while a failure leaves it open with the reason
 * shown.
 */
#include "camera_discovery/frmCameraDiscovery.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace qon {
namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Leaves out the frame rate and the source when the camera gives none. The rate has at most six
// significant digits and no trailing zeros: 1920 by 1080 in Mono8 at 29.97003 reads "1920 × 1080
// Mono8  29.97 fps".
QString modeText(const CameraMode& mode)
{
    QString line = QStringLiteral("%1 × %2  %3").arg(mode.width).arg(mode.height).arg(text(mode.format));
    if (mode.fps)
        line += QStringLiteral("  %1 fps").arg(*mode.fps, 0, 'g', 6);
    if (!mode.source.empty())
        line += QStringLiteral("  (%1)").arg(text(mode.source));
    return line;
}

} // namespace

frmCameraDiscovery::frmCameraDiscovery(std::function<CameraFinders()> makeFinders, QString folder, QWidget* parent)
    : QDialog(parent), search_(std::move(makeFinders)), folder_(std::move(folder))
{
    setObjectName(QStringLiteral("frmCameraDiscovery"));
    setWindowTitle(QStringLiteral("カメラの検出"));
    setModal(true);
    resize(720, 440);
    auto* layout = new QVBoxLayout(this);

    auto* searchRow = new QHBoxLayout;
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);
    cmdSearch_ = new QPushButton(QStringLiteral("再検出"), this);
    cmdSearch_->setObjectName(QStringLiteral("cmdSearch"));
    cmdCancelSearch_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancelSearch_->setObjectName(QStringLiteral("cmdCancelSearch"));
    searchRow->addWidget(lblStatus_, 1);
    searchRow->addWidget(cmdSearch_);
    searchRow->addWidget(cmdCancelSearch_);
    layout->addLayout(searchRow);

    lstCameras_ = new QTreeWidget(this);
    lstCameras_->setObjectName(QStringLiteral("lstCameras"));
    lstCameras_->setRootIsDecorated(false);
    lstCameras_->setHeaderLabels({QStringLiteral("バックエンド"), QStringLiteral("メーカー"), QStringLiteral("機種"),
                                  QStringLiteral("シリアル / ID"), QStringLiteral("アドレス"),
                                  QStringLiteral("接続"), QStringLiteral("状態")});
    lstCameras_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(lstCameras_, 3);

    layout->addWidget(new QLabel(QStringLiteral("モード"), this));
    lstModes_ = new QListWidget(this);
    lstModes_->setObjectName(QStringLiteral("lstModes"));
    layout->addWidget(lstModes_, 2);
    lblNote_ = new QLabel(this);
    lblNote_->setObjectName(QStringLiteral("lblNote"));
    lblNote_->setWordWrap(true);
    layout->addWidget(lblNote_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCreate_ = new QPushButton(QStringLiteral("作成"), this);
    cmdCreate_->setObjectName(QStringLiteral("cmdCreate"));
    cmdClose_ = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    // Push buttons in a QDialog are auto-default, so Enter in a list could otherwise press one of
    // them.
    for (QPushButton* b : {cmdSearch_, cmdCancelSearch_, cmdCreate_, cmdClose_})
        b->setAutoDefault(false);
    buttons->addWidget(cmdCreate_);
    buttons->addWidget(cmdClose_);
    layout->addLayout(buttons);

    connect(&search_, &CameraSearch::finished, this, &frmCameraDiscovery::showResult);
    connect(cmdSearch_, &QPushButton::clicked, this, &frmCameraDiscovery::search);
    connect(cmdCancelSearch_, &QPushButton::clicked, this, &frmCameraDiscovery::cancelSearch);
    // Also fires when the list is cleared or its first row is set by the code, so cameraChosen()
    // must cope with no camera.
    connect(lstCameras_, &QTreeWidget::currentItemChanged, this, &frmCameraDiscovery::cameraChosen);
    connect(cmdCreate_, &QPushButton::clicked, this, &frmCameraDiscovery::create);
    connect(lstModes_, &QListWidget::itemDoubleClicked, this, &frmCameraDiscovery::create);
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
    // Closing while a search runs abandons it; its result goes nowhere.
    connect(this, &QDialog::finished, this, [this] { cancelSearch(); });
    cmdCreate_->setEnabled(false);
    cmdCancelSearch_->setEnabled(false);
}

// The busy cursor belongs to the whole application and would outlast the dialog; search_'s own
// destructor abandons the search but does not restore it.
frmCameraDiscovery::~frmCameraDiscovery()
{
    cancelSearch();
}

void frmCameraDiscovery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; later showings keep the earlier result.
    if (!searchedOnce_) {
        searchedOnce_ = true;
        // After the dialog is drawn, so the user sees what it is waiting for.
        QTimer::singleShot(0, this, &frmCameraDiscovery::search);
    }
}

void frmCameraDiscovery::search()
{
    // Emptied before the list: clearing the list can call cameraChosen(), which must then find no
    // entry rather than an old one.
    result_ = {};
    lstCameras_->clear();
    lstModes_->clear();
    lblNote_->clear();
    setSearching(true);
    lblStatus_->setText(QStringLiteral("カメラを検出しています…"));
    search_.start();
}

void frmCameraDiscovery::cancelSearch()
{
    // Closing and destruction both come through here. With nothing running, the status text, such
    // as the number of cameras found, stays as it is.
    if (!search_.running())
        return;
    search_.cancel();
    setSearching(false);
    lblStatus_->setText(QStringLiteral("検出を取り消しました。"));
}

// Switches the cursor and buttons between searching and idle. Override cursors form a stack, so
// one is pushed only if none is set; a second push would need a second restore.
void frmCameraDiscovery::setSearching(bool searching)
{
    if (searching && !QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!searching && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    cmdSearch_->setEnabled(!searching);
    cmdCancelSearch_->setEnabled(searching);
    cmdCreate_->setEnabled(!searching && chosenCamera() && lstModes_->currentRow() >= 0);
}

void frmCameraDiscovery::showResult(const SearchResult& result)
{
    // The signal's reference holds only during the call, while create() needs the cameras and
    // their finders later. The copy shares the finders.
    result_ = result;
    setSearching(false);
    // Rows are added in the order of result_.cameras and must stay so, since chosenCamera() looks
    // up by row; sorting the list would pick the wrong camera.
    for (const SearchResult::Entry& entry : result_.cameras) {
        const FoundCamera& c = entry.camera;
        auto* item = new QTreeWidgetItem(lstCameras_, {text(c.backend), text(c.vendor), text(c.model),
                                                       text(c.serial.empty() ? c.id : c.serial), text(c.address),
                                                       text(c.interfaceName),
                                                       c.inUse ? QStringLiteral("使用中") : QString()});
        // Column 3 shows the serial number, or the ID when there is none; the tooltip gives the ID
        // in either case.
        item->setToolTip(3, text(c.id));
    }
    QString status = result_.cameras.empty() ? QStringLiteral("カメラが見つかりませんでした。")
                                             : QStringLiteral("%1 台のカメラが見つかりました。").arg(result_.cameras.size());
    // One back end can fail while others find cameras, so failures are added below the count, a
    // line each.
    for (const std::string& failure : result_.failures)
        status += QStringLiteral("\n検出に失敗しました: ") + text(failure);
    lblStatus_->setText(status);
    // Selecting the first row runs cameraChosen(), which fills the modes and enables cmdCreate_.
    // That needs result_ set and the search no longer running, as both are by now.
    if (!result_.cameras.empty())
        lstCameras_->setCurrentItem(lstCameras_->topLevelItem(0));
}

// Null when no row is current or the row has no entry. The pointer goes into result_ and is valid
// only until the next search or result replaces it.
const SearchResult::Entry* frmCameraDiscovery::chosenCamera() const
{
    const int row = lstCameras_->currentItem() ? lstCameras_->indexOfTopLevelItem(lstCameras_->currentItem()) : -1;
    return row >= 0 && row < static_cast<int>(result_.cameras.size()) ? &result_.cameras[static_cast<std::size_t>(row)]
                                                                      : nullptr;
}

void frmCameraDiscovery::cameraChosen()
{
    lstModes_->clear();
    const SearchResult::Entry* entry = chosenCamera();
    if (!entry) {
        lblNote_->clear();
        cmdCreate_->setEnabled(false);
        return;
    }
    const FoundCamera& camera = entry->camera;
    for (const CameraMode& mode : camera.modes)
        lstModes_->addItem(modeText(mode));
    // Clamps the default to the last mode: with 3 modes and a default of 7, row 2 is chosen. The
    // check for an empty list keeps size() - 1 from wrapping round.
    if (!camera.modes.empty())
        lstModes_->setCurrentRow(static_cast<int>(std::min(camera.defaultMode, camera.modes.size() - 1)));
    // The back end's own note takes precedence; the general text for a camera in use only fills in
    // for an empty one. Being in use does not disable cmdCreate_.
    QString note = text(camera.note);
    if (camera.inUse && note.isEmpty())
        note = QStringLiteral("別のプログラムがこのカメラを使っています。");
    lblNote_->setText(note);
    cmdCreate_->setEnabled(!camera.modes.empty() && !search_.running());
}

void frmCameraDiscovery::create()
{
    const SearchResult::Entry* entry = chosenCamera();
    const int row = lstModes_->currentRow();
    // A double click on a mode arrives here without passing through cmdCreate_, so its enabled
    // state is no guarantee of a valid choice.
    if (!entry || row < 0 || row >= static_cast<int>(entry->camera.modes.size()))
        return;
    const CameraMode& mode = entry->camera.modes[static_cast<std::size_t>(row)];
    try {
        // The configuration comes from the finder that found this camera, which the entry has kept
        // alive since the search.
        const std::string configuration = entry->finder->configuration(entry->camera, mode);
        // If this or the step before throws, writtenPath_ keeps its value and the dialog stays
        // open for another try.
        const std::filesystem::path written = writeNewConfiguration(
            QDir(folder_).filesystemAbsolutePath(), configurationFileName(entry->camera, mode), configuration);
        // The name is plain ASCII (configurationFileName), the folder the user's.
        writtenPath_ = QDir(folder_).filePath(QString::fromStdString(written.filename().string()));
        // Comes after writtenPath_ is set, because accept() ends exec() and the caller then reads
        // the path.
        accept();
    } catch (const std::exception& error) {
        lblNote_->setText(QStringLiteral("作成できませんでした: ") + text(error.what()));
    }
}

} // namespace qon
