// The acquisition record from the capture control into the files: frames of the simulated camera
// through the real control, saved as .tif, .png and .dng and read back by exiftool, tiffinfo and
// pngcheck; and what the control puts in the record, against a back end that counts its reads.
#include "imaging/capture/QonVideo_Tesk.h"
#include "imaging/core/QonImage.h"
#include "imaging/files/QonFileAccess.h"
#include "support/FileReaders.h"
#include "support/TempConfig.h"
#include "support/VideoSession.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using qon::PixelFormat;
using qon::SettingId;
using qon::test::run;
using SystemClock = std::chrono::system_clock;

// The access object gets only a file name and the image, so the suffix in `file` decides the
// format written. A failure to save surfaces as an exception and ends the calling test.
void save(const QString& file, const qon::QonImage& image)
{
    qon::QonFileAccess access;
    access.FileName(file.toStdString());
    access.SaveImage(image);
}

// A time in a file, to the second, as milliseconds since 1970.
qint64 secondsOf(const QJsonObject& tags, const char* key, const QTimeZone& zone)
{
    QDateTime at = QDateTime::fromString(tags.value(key).toString(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // The tags hold clock digits without a zone. Setting the zone after parsing keeps those digits
    // and changes the instant they stand for, so the caller has to pass the zone the tag is
    // written in.
    at.setTimeZone(zone);
    return at.toMSecsSinceEpoch();
}

// Cuts to whole milliseconds, the precision of the "captured" time these bounds are compared with.
qint64 msecsOf(SystemClock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// Exposure and gain set in the configuration, the exposure changed through the settings side;
// a Bayer frame's view balance too. The third frame is saved.
TEST(AcquisitionRecord, FilesOfTheSimulatedCameraRecordHowTheFrameWasTaken)
{
    // A missing tool fails the test here, before a frame is taken, instead of letting the checks
    // that need it be skipped.
    ASSERT_TRUE(qon::test::installed("exiftool", "libimage-exiftool-perl"));
    ASSERT_TRUE(qon::test::installed("tiffinfo", "libtiff-tools"));
    ASSERT_TRUE(qon::test::installed("pngcheck", "pngcheck"));
    QTemporaryDir tmp;
    struct Case {
        PixelFormat format;
        const char* significant; // PNG's sBIT, as exiftool gives it
        int storedMax;           // TIFF's SMaxSampleValue
    };
    // 65520 is 4095 * 16: the 12-bit maximum moved to the top of a 16-bit sample. The Bayer frame
    // is written to .tif and .png as three colour channels, hence "8 8 8" for it too.
    for (const Case& c : {Case{PixelFormat::Mono12, "12", 65520}, Case{PixelFormat::BayerRG8, "8 8 8", 255},
             Case{PixelFormat::RGB8, "8 8 8", 255}}) {
        const std::string name(qon::nameOf(c.format));
        const bool mosaic = qon::facts(c.format).layout == qon::ColourLayout::Bayer;
        // A new session for each format starts the frame count again, which the check for frame 3
        // relies on.
        qon::test::VideoSession session;
        ASSERT_EQ(session.open(qon::test::simulatorConfig(
                      "Width=40\nHeight=30\nPixelFormat=" + name, "FrameTimeMs=0\nExposureUs=2500\nGain=6")),
            0);
        session.video.PrepareImage(session.image);
        // Differs from the 2500 in the configuration, so 4000 in a file shows that the record
        // follows the later set. The gain is left alone and must still be the configured 6.
        EXPECT_EQ(session.video.SetCameraSetting(SettingId::ExposureUs, 4000).code, qon::ErrorCode::None);
        if (mosaic) {
            EXPECT_EQ(session.video.SetCameraSetting(SettingId::ViewBalanceRed, 2.0).code, qon::ErrorCode::None);
        }
        // Two grabs outside the measured interval: the third then has a frame number other than 1,
        // and a time kept from an earlier frame can fall before `before`.
        ASSERT_EQ(session.grab(), 0);
        ASSERT_EQ(session.grab(), 0);
        const auto before = SystemClock::now();
        ASSERT_EQ(session.grab(), 0);
        const auto after = SystemClock::now();

        QStringList files;
        for (const char* suffix : {"tif", "png", "dng"}) {
            // Saving a colour frame as .dng throws, which would end the test.
            if (c.format == PixelFormat::RGB8 && std::string(suffix) == "dng")
                continue;
            // The format's name in the file name keeps the cases apart in the one directory.
            files << tmp.filePath(QString::fromStdString(name) + "." + suffix);
            save(files.back(), session.image);
        }
        const std::map<QString, QJsonObject> exif = qon::test::exifTags(files);
        for (const QString& file : files) {
            const std::string what = QFileInfo(file).fileName().toStdString();
            // A file that exiftool did not report gives an empty object, so the checks below fail
            // with the file's name instead of `at` throwing.
            const QJsonObject tags = exif.count(file) ? exif.at(file) : QJsonObject();
            const bool png = file.endsWith(".png");
            // Whole seconds: the capture lies within [before, after].
            const auto withinGrab
                = [&](qint64 ms) { return ms >= msecsOf(before) / 1000 * 1000 && ms <= msecsOf(after); };
            EXPECT_EQ(tags.value("Software").toString(), "QONSample") << what;
            if (png) {
                EXPECT_EQ(tags.value("Source").toString(), "QONSample Simulator") << what;
                // Through a variant, because a lone 12 may arrive as a JSON number while "8 8 8"
                // is a string; toString() on the number itself would give an empty text.
                EXPECT_EQ(tags.value("SignificantBits").toVariant().toString(), c.significant) << what;
                // 72 pixels per inch in PNG's unit: 72 / 0.0254 = 2834.6, rounded to 2835. The
                // other formats state the same density as 72 per inch.
                EXPECT_EQ(tags.value("PixelsPerUnitX").toInt(), 2835) << what;
                EXPECT_EQ(tags.value("PixelsPerUnitY").toInt(), 2835) << what;
                EXPECT_EQ(tags.value("PixelUnits").toInt(), 1) << what << ": per metre";
                // PNG's tIME is in UTC, unlike TIFF's DateTime below. A grab begun at 10:00:00.700
                // may be written as 10:00:00, earlier than `before`; cutting the lower bound to
                // 10:00:00.000 lets it pass.
                EXPECT_TRUE(withinGrab(secondsOf(tags, "ModifyDate", QTimeZone::utc()))) << what << ": tIME";
                EXPECT_TRUE(run(QStringLiteral("pngcheck"), {file}).contains("OK")) << what;
            } else {
                EXPECT_EQ(tags.value("Make").toString(), "QONSample") << what;
                EXPECT_EQ(tags.value("Model").toString(), "Simulator") << what;
                EXPECT_EQ(tags.value("XResolution").toInt(), 72) << what;
                EXPECT_EQ(tags.value("YResolution").toInt(), 72) << what;
                EXPECT_EQ(tags.value("ResolutionUnit").toInt(), 2) << what << ": inches";
                EXPECT_TRUE(withinGrab(secondsOf(tags, "ModifyDate", QTimeZone::systemTimeZone())))
                    << what << ": DateTime, local";
            }
            if (file.endsWith(".tif")) {
                const QString max = QString::number(c.storedMax);
                // One value per stored channel: "255 255 255" for RGB8 and for the reconstructed
                // Bayer frame, a single "65520" for Mono12.
                const QString perChannel
                    = qon::shownChannels(c.format) == 3 ? QStringList{max, max, max}.join(' ') : max;
                EXPECT_EQ(tags.value("SMaxSampleValue").toVariant().toString(), perChannel) << what;
                QByteArray warnings;
                const QByteArray info = run(QStringLiteral("tiffinfo"), {file}, &warnings);
                EXPECT_TRUE(info.contains("SMax Sample Value: " + max.toUtf8())) << what << "\n" << info.toStdString();
                // The file must be readable without complaint, so a mere warning from tiffinfo
                // fails the test even when the report is complete.
                EXPECT_TRUE(warnings.isEmpty()) << what << ": " << warnings.toStdString();
            }
            if (file.endsWith(".dng")) {
                EXPECT_EQ(tags.value("UniqueCameraModel").toString(), "QONSample Simulator") << what;
                // DNG keeps the sensor's samples unshifted, so Mono12 gives (1 << 12) - 1 = 4095
                // here, against 65520 in its .tif.
                EXPECT_EQ(tags.value("WhiteLevel").toInt(), (1 << qon::facts(c.format).bits) - 1) << what;
                if (mosaic) {
                    // A neutral is the reciprocal of the gain: red 1 / 2.0 = 0.5, green and blue 1
                    // / 1 = 1.
                    EXPECT_EQ(tags.value("AsShotNeutral").toString(), "0.5 1 1")
                        << what << ": the view's gains inverted";
                }
            }

            // The whole record is one JSON text inside the description tag, whose name differs
            // between PNG and the TIFF-based formats. A missing or malformed text becomes an empty
            // object and fails the checks that follow.
            const QJsonObject record
                = QJsonDocument::fromJson(tags.value(png ? "Description" : "ImageDescription").toString().toUtf8())
                      .object();
            EXPECT_EQ(record.value("backend").toString(), "Simulator") << what;
            EXPECT_EQ(record.value("pixel_format").toString(), QString::fromStdString(name)) << what;
            EXPECT_EQ(record.value("bits").toInt(), qon::facts(c.format).bits) << what;
            EXPECT_EQ(record.value("exposure_us").toDouble(), 4000.0) << what;
            EXPECT_EQ(record.value("gain").toDouble(), 6.0) << what;
            EXPECT_EQ(record.value("gain_unit").toString(), "dB") << what;
            EXPECT_EQ(record.value("frame").toInt(), 3) << what;
            // The default of -1 makes a missing key fail; the usual default of 0 would pass as a
            // valid duration.
            EXPECT_GE(record.value("grab_ms").toDouble(-1), 0.0) << what;
            const qint64 captured
                = QDateTime::fromString(record.value("captured").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
            // This time carries milliseconds, so the lower bound needs no cutting to the second.
            EXPECT_TRUE(captured >= msecsOf(before) && captured <= msecsOf(after)) << what;
            // The gains are in the order red, green, blue, with only red changed. For the other
            // formats an absent key also reads as an empty array.
            EXPECT_EQ(record.value("white_balance").toArray(), mosaic ? (QJsonArray{2, 1, 1}) : QJsonArray()) << what;
        }
    }
}

#ifdef QON_WITH_GSTREAMER
// A GStreamer source that names no device is recorded as the element that makes the frames.
TEST(AcquisitionRecord, AGStreamerSourceIsNamedByItsElement)
{
    ASSERT_TRUE(qon::test::installed("exiftool", "libimage-exiftool-perl"));
    qon::test::VideoSession session;
    ASSERT_EQ(session.open("[Device]\nBackend=GStreamer\nWidth=32\nHeight=24\nPixelFormat=RGB8\nTimeoutMs=5000\n"
                           "[GStreamer]\nPipeline=videotestsrc pattern=ball\n"),
        0);
    session.video.PrepareImage(session.image);
    ASSERT_EQ(session.grab(), 0);
    QTemporaryDir tmp;
    const QString file = tmp.filePath("test.tif");
    save(file, session.image);
    const QJsonObject tags = qon::test::exifTags({file})[file];
    // Only the element's name is expected, without its property `pattern=ball`.
    EXPECT_EQ(tags.value("Model").toString(), "videotestsrc");
    EXPECT_FALSE(tags.contains("Make")) << "unknown";
    const QJsonObject record = QJsonDocument::fromJson(tags.value("ImageDescription").toString().toUtf8()).object();
    EXPECT_EQ(record.value("backend").toString(), "GStreamer");
    EXPECT_FALSE(record.contains("serial"));
    EXPECT_FALSE(record.contains("exposure_us")) << "the back end has no settings";
}
#endif

// A device whose settings are an exposure and a gain, that counts how often they are read; its
// exposure can move by itself, as under an auto mode. Its grabs fail on demand.
struct Device {
    // Raised only by settings(); set() leaves it alone, so the count tells a true read from a
    // value the control kept.
    int settingsReads = 0;
    double exposureUs = 100.0;
    bool failGrabs = false;
};

// Keeps its state in the shared Device, so the test can count reads, move the exposure and make
// grabs fail while the control owns the back end.
class CountingBackend final : public qon::CaptureBackend {
public:
    explicit CountingBackend(std::shared_ptr<Device> device) : device_(std::move(device)) { }
    qon::ErrorCode open(const qon::DeviceConfig&, const qon::IniFile&) override { return qon::ErrorCode::None; }
    void close() override { }
    std::int32_t deviceKind() const override { return qon::DeviceKind::NoTriggerModes; }
    qon::ErrorCode setTriggerMode(qon::TriggerMode) override { return qon::ErrorCode::None; }
    qon::ErrorCode grab(qon::QonImage& image) override
    {
        // Returns before the image is touched; the later check that a failed grab keeps the frame
        // and its record depends on this.
        if (device_->failGrabs)
            return qon::ErrorCode::Timeout;
        // No pixels are written, since only the record beside them is tested.
        image.beginFrame();
        image.markUpdated();
        return qon::ErrorCode::None;
    }
    std::vector<qon::CameraSetting> settings() override
    {
        ++device_->settingsReads;
        qon::CameraSetting exposure;
        exposure.id = SettingId::ExposureUs;
        exposure.maximum = 1e6;
        exposure.value = device_->exposureUs;
        qon::CameraSetting gain;
        gain.id = SettingId::Gain;
        gain.maximum = 24;
        gain.unit = "dB";
        gain.value = 1.5;
        // No frame rate and no white balance are offered, which is why the record must leave both
        // unset.
        return {exposure, gain};
    }
    qon::SettingOutcome set(SettingId id, double value) override
    {
        // The limit equals the maximum that settings() reports: 250 is taken, 2e6 is refused and
        // leaves the device's exposure as it was.
        if (id != SettingId::ExposureUs || value > 1e6)
            return {qon::ErrorCode::FeatureRefused, 0.0, "no"};
        device_->exposureUs = value;
        // The value returned here is the read-back that reaches the next record without another
        // call of settings().
        return {qon::ErrorCode::None, value, {}};
    }

private:
    std::shared_ptr<Device> device_;
};

TEST(AcquisitionRecord, TheControlReadsTheSettingsAtOpenAndWhenAskedNeverPerGrab)
{
    auto device = std::make_shared<Device>();
    // The factory holds its own share of `device`, and a back end it makes later works on the same
    // counters and exposure.
    qon::QonVideo_Tesk video([device](std::string_view name) -> std::unique_ptr<qon::CaptureBackend> {
        return name == "Counting" ? std::make_unique<CountingBackend>(device) : nullptr;
    });
    const qon::test::TempConfigDir dir;
    video.ConfFilePath(dir.write("c.ini", "[Device]\nBackend=Counting\nWidth=4\nHeight=2\nPixelFormat=Mono8\n"));
    video.Open();
    qon::QonImage image;
    video.PrepareImage(image);
    const auto grab = [&] {
        video.Grab(image);
        // Starts at -1 so that a code left unwritten does not pass for success, which is 0.
        std::int32_t code = -1;
        video.GetErrorCode(code);
        return code;
    };

    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(grab(), 0);
    EXPECT_EQ(device->settingsReads, 1) << "once at open";
    const qon::Acquisition& record = image.acquisition();
    // Stops the test before the pointer is followed below.
    ASSERT_NE(record.camera, nullptr);
    EXPECT_EQ(record.camera->backend, "Counting") << "a back end without an identity of its own: its configured name";
    EXPECT_TRUE(record.camera->maker.empty() && record.camera->model.empty() && record.camera->serial.empty());
    EXPECT_EQ(record.frameNumber, 5u);
    EXPECT_EQ(record.exposureUs, 100.0);
    EXPECT_EQ(record.gain, 1.5);
    EXPECT_EQ(record.gainUnit, "dB");
    EXPECT_FALSE(record.frameRate);
    EXPECT_FALSE(record.whiteBalance);

    // A set's read-back goes into the next frame's record; a refused one changes nothing.
    EXPECT_EQ(video.SetCameraSetting(SettingId::ExposureUs, 250).code, qon::ErrorCode::None);
    EXPECT_EQ(video.SetCameraSetting(SettingId::ExposureUs, 2e6).code, qon::ErrorCode::FeatureRefused);
    ASSERT_EQ(grab(), 0);
    // The refused 2e6 came after the accepted 250, so this also shows that a refusal does not
    // disturb the kept value.
    EXPECT_EQ(image.acquisition().exposureUs, 250.0);
    // The device moved the exposure itself: known from the next read of the settings on.
    device->exposureUs = 700;
    ASSERT_EQ(grab(), 0);
    // The record still says 250 though the device is at 700: a grab uses the settings last known
    // and does not ask the device.
    EXPECT_EQ(image.acquisition().exposureUs, 250.0);
    // Called for its effect on what the control knows; the returned list is not needed.
    video.GetCameraSettings();
    ASSERT_EQ(grab(), 0);
    EXPECT_EQ(image.acquisition().exposureUs, 700.0);
    // One read at open and one just asked for; the two sets and eight grabs added none.
    EXPECT_EQ(device->settingsReads, 2);
    // Five grabs in the loop and three since; neither the sets nor the read of the settings
    // advance the number.
    EXPECT_EQ(image.acquisition().frameNumber, 8u);

    // A failed grab keeps the frame and its record; a snapshot keeps its own.
    const qon::QonImage snapshot = image;
    device->failGrabs = true;
    EXPECT_NE(grab(), 0);
    EXPECT_EQ(image.acquisition().frameNumber, 8u);
    device->failGrabs = false;
    ASSERT_EQ(grab(), 0);
    // 9 and not 10: the failed grab used up no number.
    EXPECT_EQ(image.acquisition().frameNumber, 9u);
    EXPECT_EQ(snapshot.acquisition().frameNumber, 8u);
    // Equal times are allowed, as two quick grabs can fall on the same clock tick.
    EXPECT_LE(snapshot.acquisition().capturedAt, image.acquisition().capturedAt);

    // Counted again from a new open.
    video.Open();
    // The second Open, without a close by the test, restarts the numbering at 1 although the image
    // still carries frame 9.
    ASSERT_EQ(grab(), 0);
    EXPECT_EQ(image.acquisition().frameNumber, 1u);
}

} // namespace
