// The camera search dialog over finders of the test's own: what it lists, the modes of the
// camera chosen, the file it writes, and how a failure, a slow search and a folder that cannot
// be written show inside it.
#include "camera_discovery/frmCameraDiscovery.h"
#include "support/Fakes.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

using qon::CameraFinder;
using qon::CameraFinders;
using qon::CameraMode;
using qon::FoundCamera;
using qon::frmCameraDiscovery;
using qon::test::waitUntil;

// A finder whose answer is laid down before the search: a list of cameras, or a failure, after an
// optional delay.
struct ListedFinder final : CameraFinder {
    std::vector<FoundCamera> cameras;
    std::string failure;
    std::chrono::milliseconds delay{0};
    // The delay comes first, so a failure is held back by it as well. A failure that is set wins
    // over the cameras, since the throw comes before the return.
    std::vector<FoundCamera> find() override
    {
        std::this_thread::sleep_for(delay);
        if (!failure.empty())
            throw std::runtime_error(failure);
        return cameras;
    }
    // The text carries the mode's format, so reading the written file back tells which mode was
    // used.
    std::string configuration(const FoundCamera& camera, const CameraMode& mode) const override
    {
        return "[Device]\nBackend=" + camera.backend + "\nPixelFormat=" + mode.format + "\n";
    }
};

// Builds a camera whose id joins maker, model and serial, "Maker-A-42" for model "A"; the expected
// file name begins with it. `defaultMode` is an index into `modes` and is not checked here.
FoundCamera camera(const char* model, std::vector<CameraMode> modes, std::size_t defaultMode = 0)
{
    FoundCamera c;
    c.backend = "GenICam";
    c.id = std::string("Maker-") + model + "-42";
    c.vendor = "Maker";
    c.model = model;
    c.serial = "42";
    c.address = "127.0.0.1";
    c.interfaceName = "GigE";
    c.modes = std::move(modes);
    c.defaultMode = defaultMode;
    return c;
}

struct DiscoveryTest : ::testing::Test {
    QTemporaryDir folder;
    // What each search's finders are made of: the first finds `found`, the second fails or not.
    std::vector<FoundCamera> found{camera("A", {{640, 480, "Mono8", "", {}}, {2048, 1536, "BayerRG8", "", {}}}, 1)};
    std::string failure;
    std::chrono::milliseconds delay{0};
    // Declared last and so destroyed first, while the folder and the fields its lambda reads
    // through `this` still exist.
    std::unique_ptr<frmCameraDiscovery> dialog;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The lambda reads the fields when it is called, not here, so a test can change them
        // before the dialog is shown or between two searches.
        dialog = std::make_unique<frmCameraDiscovery>(
            [this] {
                CameraFinders finders;
                auto listed = std::make_unique<ListedFinder>();
                listed->cameras = found;
                listed->delay = delay;
                finders.push_back(std::move(listed));
                // This finder gets no cameras and no delay: with an empty `failure` it adds
                // nothing to the list, otherwise it throws at once, whatever the first one finds.
                auto failing = std::make_unique<ListedFinder>();
                failing->failure = failure;
                finders.push_back(std::move(failing));
                return finders;
            },
            folder.path());
    }
    template <class W>
    W* child(const char* name) const
    {
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }
    QString status() const { return child<QLabel>("lblStatus")->text(); }
    // A search has run and ended.
    bool searched() const
    {
        // An empty status means that no search has started yet. A cancelled search counts as
        // ended, because its status is neither empty nor the searching text.
        return child<QPushButton>("cmdSearch")->isEnabled() && !status().isEmpty()
               && status() != QStringLiteral("カメラを検出しています…");
    }
    // Showing the dialog is enough to start the search; no button is clicked. On a timeout the
    // ASSERT leaves only this helper, not the test that called it.
    void openAndWait()
    {
        dialog->show();
        ASSERT_TRUE(waitUntil([&] { return searched(); }));
    }
};

TEST_F(DiscoveryTest, ListsWhatItFoundAndWritesTheChosenModeIntoTheFolder)
{
    openAndWait();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("カメラの検出"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(status(), QStringLiteral("1 台のカメラが見つかりました。"));
    auto* cameras = child<QTreeWidget>("lstCameras");
    ASSERT_EQ(cameras->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = cameras->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("GenICam"));
    EXPECT_EQ(row->text(2), QStringLiteral("A"));
    EXPECT_EQ(row->text(4), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(row->text(5), QStringLiteral("GigE"));
    auto* modes = child<QListWidget>("lstModes");
    ASSERT_EQ(modes->count(), 2);
    // `camera("A", ...)` was given default mode 1, the 2048x1536 BayerRG8 one, so a dialog that
    // just took the first row would fail here.
    EXPECT_EQ(modes->currentRow(), 1) << "the camera's own mode is chosen at first";

    child<QPushButton>("cmdCreate")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QString written = dialog->writtenPath();
    // The name is the camera's id, the mode's size and its format, joined by underscores; the mode
    // is the one chosen at first, as the test selects no other.
    EXPECT_EQ(written, QDir(folder.path()).filePath(QStringLiteral("Maker-A-42_2048x1536_BayerRG8.ini")));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Device]\nBackend=GenICam\nPixelFormat=BayerRG8\n"));
}

TEST_F(DiscoveryTest, AFailedSearchNothingFoundAndAnUnwritableFolderAreSaidInTheDialog)
{
    // Both fields are set before the dialog is shown, because showing it runs the search that
    // reads them.
    found.clear();
    failure = "the interface did not answer";
    openAndWait();
    EXPECT_EQ(status(), QStringLiteral("カメラが見つかりませんでした。\n検出に失敗しました: the interface did not answer"));
    EXPECT_FALSE(child<QPushButton>("cmdCreate")->isEnabled());

    found = {camera("B", {{640, 480, "Mono8", "", {}}})};
    failure.clear();
    child<QPushButton>("cmdSearch")->click();
    // The finders have no delay here, so even a search answered at once must not look finished
    // straight after the click.
    EXPECT_FALSE(searched()) << "a search under way";
    ASSERT_TRUE(waitUntil([&] { return searched(); }));
    // Without write permission on the folder no file can be created in it. The permission is given
    // back right after the click, before any check, so that the folder is writable again when the
    // fixture removes it.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    child<QPushButton>("cmdCreate")->click();
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) { // root writes into any folder
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays, with the reason";
        EXPECT_TRUE(child<QLabel>("lblNote")->text().startsWith(QStringLiteral("作成できませんでした: ")));
        EXPECT_TRUE(dialog->writtenPath().isEmpty());
    }
}

TEST_F(DiscoveryTest, ASlowSearchCanBeCancelledAndItsLateResultIsDropped)
{
    delay = std::chrono::milliseconds(400);
    dialog->show();
    // The cancel button being enabled is the sign that the search is running; the 400 ms delay
    // leaves time to click it.
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>("cmdCancelSearch")->isEnabled(); }));
    EXPECT_EQ(status(), QStringLiteral("カメラを検出しています…"));
    child<QPushButton>("cmdCancelSearch")->click();
    EXPECT_EQ(status(), QStringLiteral("検出を取り消しました。"));
    // Cancelling ends the search for the user at once, though the finder's thread may still be
    // asleep.
    EXPECT_TRUE(searched());
    // Longer than the finder's 400 ms, with events handled meanwhile, so the late result has had
    // its chance to arrive. If it were accepted, the list would hold one camera instead of none.
    qon::test::spinEventLoop(700);
    EXPECT_EQ(child<QTreeWidget>("lstCameras")->topLevelItemCount(), 0) << "the abandoned search's cameras";
    EXPECT_EQ(status(), QStringLiteral("検出を取り消しました。"));
}

} // namespace
