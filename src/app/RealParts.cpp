/*
 * Fills the main window's Parts with concrete objects made at once and with two factories that
 * build a dialog when called. One capture object serves three of the members. The configuration
 * dialog gets a further callback, which runs a camera search and hands back the path written.
 */
#include "app/RealParts.h"

#include "camera_discovery/frmCameraDiscovery.h"
#include "dialogs/DefaultConfFolder.h"
#include "dialogs/frmFileSave.h"
#include "dialogs/frmSelectVideoConfFile.h"
#include "imaging/files/QonFileAccess.h"
#include "imaging/files/SequenceRecorder.h"
#include "imaging/controls/QonPerformanceCounter.h"
#include "imaging/backends/BuiltInBackends.h"
#include "imaging/backends/BuiltInFinders.h"
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/display/QonDisplayEx.h"

namespace qon {

frmMain::Parts realParts()
{
    frmMain::Parts parts;
    // The two plain pointers are taken before the move, which leaves video null. They point to the
    // object that parts.video owns and dangle once it is destroyed.
    auto video = std::make_unique<QonVideo_Tesk>(builtInBackends());
    parts.cameraSettings = video.get();
    parts.streamStatistics = video.get();
    parts.video = std::move(video);
    parts.counter = std::make_unique<QonPerformanceCounter>();
    parts.fileAccess = std::make_unique<QonFileAccess>();
    parts.recorder = std::make_unique<SequenceRecorder>();
    parts.display = new QonDisplayEx();
    parts.messages = std::make_unique<QtMessageBoxes>();
    parts.makeConfFileDialog = [](frmMain& owner, IMessageBoxes& messages) -> IVideoConfFileDialog* {
        auto* dialog = new frmSelectVideoConfFile(messages, &owner, defaultConfFolder());
        dialog->setMakeFromCamera([](QWidget& parent, const QString& folder) {
            // builtInFinders is passed uncalled, so every search makes fresh finders.
            frmCameraDiscovery discovery(builtInFinders, folder, &parent);
            discovery.exec();
            return discovery.writtenPath();
        });
        return dialog;
    };
    parts.makeFileSaveDialog = [](frmMain& owner, IMessageBoxes& messages) -> IFileSaveDialog* {
        return new frmFileSave(messages, &owner);
    };
    return parts;
}

} // namespace qon
