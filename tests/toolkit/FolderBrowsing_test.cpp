/*
 * Opens a drive list and a folder list on start folders that may be gone, and checks where
 * qon::showStartFolder leaves both. Each case builds new lists with the drive set to the stick, so
 * the drive has to move to / every time. Counters record Change signals and folder reads on the
 * way.
 */
#include "toolkit/FolderBrowsing.h"

#include "support/QStringPrinter.h"
#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Where a dialog opens when its start folder has gone: the program's folder after an update
// removed it, a default folder on a stick that was pulled.
TEST(FolderBrowsing, AStartFolderThatIsGoneOpensTheNearestFolderAboveOnItsDrive)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = tmp.path();
    // Only named, never created: it stands for the pulled stick, so /stick/photos has base as its
    // nearest existing folder.
    const QString stick = base + QStringLiteral("/stick");
    // Without bin below it, /app/bin/gone has to climb two levels to /app.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/app")));
    struct Case {
        QString folder;
        QString shown;
        QString drive;
    };
    for (const Case& c : {Case{base + QStringLiteral("/app/bin/gone"), base + QStringLiteral("/app"), QStringLiteral("/")},
                          Case{stick + QStringLiteral("/photos"), base, QStringLiteral("/")},
                          Case{base + QStringLiteral("/app"), base + QStringLiteral("/app"), QStringLiteral("/")}}) {
        std::map<QString, int> reads;
        qon::DriveListBox drives(nullptr, [&] { return QStringList{QStringLiteral("/"), stick}; });
        qon::DirListBox folders(nullptr, [&](const QString& folder) {
            ++reads[folder];
            return qon::readFolder(folder);
        });
        // Set before the signal is connected, so that this change is not counted.
        drives.setDrive(stick);
        int driveChanges = 0;
        QObject::connect(&drives, &qon::DriveListBox::Change, [&] { ++driveChanges; });

        qon::showStartFolder(drives, folders, c.folder);
        EXPECT_EQ(folders.path(), c.shown) << c.folder.toStdString();
        EXPECT_EQ(drives.Drive(), c.drive) << c.folder.toStdString();
        EXPECT_EQ(driveChanges, 0) << "the drive's Change would move the folder list to the drive's root";
        // A folder that was never read has no entry, and the lookup then gives 0.
        EXPECT_EQ(reads[QStringLiteral("/")], 0) << c.folder.toStdString();
    }
}

} // namespace
