#pragma once

#include "camera_discovery/CameraSearch.h"

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace qon {

// "カメラの検出": searches the cameras attached now, lists them with what their back end
// knows, shows the chosen one's modes, and writes a configuration for the camera and mode into
// `folder`. The search runs when the dialog opens (a GigE discovery broadcasts, so only when
// the user asks) and on "再検出"; failures stay in the dialog's status line.
class frmCameraDiscovery final : public QDialog {
    Q_OBJECT
public:
    frmCameraDiscovery(std::function<CameraFinders()> makeFinders, QString folder, QWidget* parent = nullptr);
    // A search under way is abandoned, and its busy cursor goes with it.
    ~frmCameraDiscovery() override;

    // The configuration written, or empty when none was.
    QString writtenPath() const { return writtenPath_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void search();
    void showResult(const SearchResult& result);
    void cameraChosen();
    void create();
    void cancelSearch();
    void setSearching(bool searching);
    const SearchResult::Entry* chosenCamera() const;

    CameraSearch search_;
    QString folder_;
    SearchResult result_;
    QString writtenPath_;
    bool searchedOnce_ = false;

    QLabel* lblStatus_ = nullptr;
    QTreeWidget* lstCameras_ = nullptr;
    QListWidget* lstModes_ = nullptr;
    QLabel* lblNote_ = nullptr;
    QPushButton* cmdSearch_ = nullptr;
    QPushButton* cmdCancelSearch_ = nullptr;
    QPushButton* cmdCreate_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

} // namespace qon
