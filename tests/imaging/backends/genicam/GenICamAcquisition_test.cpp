// Files of the library's in-process fake camera (Fake_1) through the capture control: they name
// the camera as the library describes it (vendor Aravis, model Fake, serial 1) and record the
// settings the configuration gave.

#include "LoopbackOnly.h"
#include "support/FileReaders.h"
#include "imaging/files/QonFileAccess.h"
#include "support/VideoSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Grabs from the fake camera, saves the image as TIFF and as DNG, then reads the tags back with
// exiftool, so the files are judged by an independent reader.
TEST(GenICamAcquisition, FilesNameTheCameraAndItsSettings)
{
    ASSERT_TRUE(qon::test::onlyLoopbackIsUp()) << qon::test::loopbackOnlyHint;
    ASSERT_TRUE(qon::test::installed("exiftool", "libimage-exiftool-perl"));
    qon::test::VideoSession session;
    ASSERT_EQ(session.open("[Device]\nBackend=GenICam\nWidth=64\nHeight=48\nPixelFormat=Mono8\nTimeoutMs=2000\n"
                           "[GenICam]\nCamera=Fake_1\nExposureUs=2000\nFrameRate=20\n"),
        0);
    session.video.PrepareImage(session.image);
    ASSERT_EQ(session.grab(), 0);
    // The second grab makes the recorded frame number 2, which tells a running count from a
    // constant 1.
    ASSERT_EQ(session.grab(), 0);

    QTemporaryDir tmp;
    const QStringList files{tmp.filePath("fake.tif"), tmp.filePath("fake.dng")};
    for (const QString& file : files) {
        qon::QonFileAccess access;
        access.FileName(file.toStdString());
        access.SaveImage(session.image);
    }
    const std::map<QString, QJsonObject> exif = qon::test::exifTags(files);
    for (const QString& file : files) {
        const std::string what = QFileInfo(file).fileName().toStdString();
        // A file exiftool returned nothing for yields an empty object, so the checks below fail
        // with that file's name instead of at() throwing.
        const QJsonObject tags = exif.count(file) ? exif.at(file) : QJsonObject();
        EXPECT_EQ(tags.value("Make").toString(), "Aravis") << what;
        EXPECT_EQ(tags.value("Model").toString(), "Fake") << what;
        // The description tag holds JSON text. Text that does not parse gives an empty object, and
        // the comparisons below then fail.
        const QJsonObject record = QJsonDocument::fromJson(tags.value("ImageDescription").toString().toUtf8()).object();
        EXPECT_EQ(record.value("backend").toString(), "GenICam") << what;
        EXPECT_EQ(record.value("serial").toString(), "1") << what;
        EXPECT_EQ(record.value("exposure_us").toDouble(), 2000.0) << what;
        EXPECT_EQ(record.value("frame_rate").toDouble(), 20.0) << what;
        EXPECT_EQ(record.value("frame").toInt(), 2) << what;
    }
    // Checked for the DNG alone, at index 1; the value joins make and model with a space.
    EXPECT_EQ(
        exif.count(files[1]) ? exif.at(files[1]).value("UniqueCameraModel").toString() : QString(), "Aravis Fake");
}

} // namespace
