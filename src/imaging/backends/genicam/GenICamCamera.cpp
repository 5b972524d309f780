#include "imaging/backends/genicam/GenICamCamera.h"

#include "imaging/core/QonImage.h"
#include "imaging/backends/genicam/ArvErrors.h"
#include "imaging/backends/genicam/FeatureEntries.h"
#include "imaging/capture/DeviceWorker.h"
#include "imaging/backends/genicam/FrameAccount.h"
#include "imaging/capture/FrameCopy.h"
#include "imaging/backends/genicam/GenICamConfig.h"
#include "imaging/backends/genicam/GenICamSettings.h"
#include "imaging/backends/genicam/GenICamTeardown.h"
#include "imaging/backends/genicam/StreamBuffers.h"

#include <arv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <optional>
#include <string>

namespace qon {
namespace {

using Clock = DeviceWorker::Clock;

// Queued on the stream at all times: enough to keep a running camera streaming between grabs.
constexpr int bufferCount = 4;
// Besides those, the frame in the image and the one a viewer still holds.
constexpr int bufferLimit = bufferCount + 2;
// How often a waiting grab looks whether the library has reported the camera lost.
constexpr auto lostCheckInterval = std::chrono::milliseconds(50);
constexpr guint16 gvcpPort = 3956;
// How long closing waits for a camera to be released: one that answers takes a few control
// round trips; one that does not is left to the background teardown.
constexpr auto closeWait = std::chrono::milliseconds(500);

// Set from the library's heartbeat thread; shared so that a late signal never outlives it.
struct LostFlag {
    std::atomic<bool> lost{false};
};

void onControlLost(ArvDevice*, gpointer data)
{
    (*static_cast<std::shared_ptr<LostFlag>*>(data))->lost = true;
}

void releaseLostFlag(gpointer data, GClosure*)
{
    delete static_cast<std::shared_ptr<LostFlag>*>(data);
}

// The code of a failed library call, freeing its error.
ErrorCode takeFeatureError(GError*& error)
{
    const ErrorCode code = featureErrorCode(error);
    g_clear_error(&error);
    return code;
}

// The formats' GenICam codes, which are also the library's values. The same code serves cameras
// that name a format RGB8 and those that name it RGB8Packed.
ArvPixelFormat arvFormat(PixelFormat format)
{
    return static_cast<ArvPixelFormat>(facts(format).pfnc);
}

std::optional<PixelFormat> programFormat(ArvPixelFormat format)
{
    return pixelFormatOfCode(static_cast<std::uint32_t>(format));
}

// Adds the library's own words for a failure as a second line.
std::string withLibraryMessage(std::string text, const GError* error)
{
    if (error && error->message && *error->message)
        text += std::string("\n") + error->message;
    return text;
}

// The host clock that the library stamps buffers with on arrival.
std::uint64_t hostTimeNs()
{
    return static_cast<std::uint64_t>(g_get_real_time()) * 1000u;
}

// The local address the system would send to `device` from: the interface a GigE camera is on.
GInetAddress* localAddressTowards(GInetAddress* device)
{
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
    if (!socket)
        return nullptr;
    GInetAddress* local = nullptr;
    GSocketAddress* remote = g_inet_socket_address_new(device, gvcpPort);
    if (g_socket_connect(socket, remote, nullptr, nullptr)) {
        if (GSocketAddress* bound = g_socket_get_local_address(socket, nullptr)) {
            local = G_INET_ADDRESS(g_object_ref(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(bound))));
            g_object_unref(bound);
        }
    }
    g_object_unref(remote);
    g_object_unref(socket);
    return local;
}

ArvDevice* openByAddress(const std::string& address, GError** error)
{
    GInetAddress* device = g_inet_address_new_from_string(address.c_str());
    if (!device)
        return nullptr;
    ArvDevice* opened = nullptr;
    if (GInetAddress* local = localAddressTowards(device)) {
        opened = arv_gv_device_new(local, device, error);
        g_object_unref(local);
    }
    g_object_unref(device);
    return opened;
}

ArvDevice* openById(std::string id, GError** error)
{
    // Only the library's fake interface is asked for its fake cameras, so opening one never
    // searches the network (a broadcast on every interface) or USB.
    if (id.rfind("Fake_", 0) == 0)
        return arv_interface_open_device(arv_fake_interface_get_instance(), id.c_str(), error);
    if (id.empty()) {
        arv_update_device_list();
        const char* first = arv_get_n_devices() > 0 ? arv_get_device_id(0) : nullptr;
        if (!first)
            return nullptr;
        id = first;
    }
    return arv_open_device(id.c_str(), error);
}

// Which trigger features the camera has, found when it is opened.
struct TriggerFeatures {
    bool modes = false;
    bool selector = false;
    bool software = false;
};

ErrorCode setString(ArvCamera* camera, const char* feature, const char* value)
{
    GError* error = nullptr;
    arv_camera_set_string(camera, feature, value, &error);
    return takeFeatureError(error);
}

// Runs on the camera's worker once the camera is open, so it uses only what it is given: a job
// stuck on a silent camera may still run after the camera is closed. At open (on the opening
// thread), `detail` takes what the camera refused.
ErrorCode applyTriggerMode(ArvCamera* camera, const GenICamConfig& config, TriggerFeatures triggers,
                           TriggerMode target, std::string* detail = nullptr)
{
    if (target == TriggerMode::Normal)
        if (const ErrorCode code = applyFrameRateKeys(camera, config, detail); code != ErrorCode::None)
            return code;
    if (!triggers.modes)
        return ErrorCode::None;
    if (triggers.selector)
        if (const ErrorCode code = setString(camera, "TriggerSelector", "FrameStart"); code != ErrorCode::None)
            return code;
    if (target == TriggerMode::Normal)
        return setString(camera, "TriggerMode", "Off");
    const char* source = target == TriggerMode::Internal ? "Software" : config.externalTriggerSource.c_str();
    if (const ErrorCode code = setString(camera, "TriggerSource", source); code != ErrorCode::None)
        return code;
    return setString(camera, "TriggerMode", "On");
}

} // namespace

struct GenICamCamera::Impl {
    DeviceConfig device;
    GenICamConfig config;
    ArvCamera* camera = nullptr;
    ArvStream* stream = nullptr;
    StreamBuffers buffers;
    gulong lostHandler = 0;
    std::shared_ptr<LostFlag> lost;
    std::shared_ptr<DeviceWorker> teardown;
    // This camera's calls once it is open.
    std::unique_ptr<DeviceWorker> jobs;
    // The last job did not end by its deadline: it may still be waiting on a silent camera.
    bool jobTimedOut = false;
    TriggerFeatures triggers;
    TriggerMode mode = TriggerMode::Normal;
    // The frames taken from the stream since the open.
    FrameAccount frames;
    // After a failed open: what went wrong, for the user.
    std::string detail;
    // Read once at open: each is a read of the camera's features.
    CameraIdentity identity;

    bool isLost() const { return lost && lost->lost; }
    // The camera the configuration names, for the detail.
    std::string cameraName() const;
    ErrorCode connect();
    void readIdentity();
    ErrorCode configure();
    ErrorCode configureRegion();
    ErrorCode configurePixelFormat();
    ErrorCode configureTriggers();
    ErrorCode startStream();
    ErrorCode runJob(DeviceWorker::Job job, Clock::time_point deadline);
    void keepLiveValue(SettingId id, double value);
    void drain();
    // Pops the next buffer within `timeoutUs` (0: only one already there), counting its frame.
    ArvBuffer* popBuffer(guint64 timeoutUs);
    bool takeFrame(ArvBuffer* buffer, QonImage& image);
    ErrorCode waitForFrame(QonImage& image, std::optional<std::uint64_t> madeAfterNs, Clock::time_point deadline);
    void release();
};

std::string GenICamCamera::Impl::cameraName() const
{
    if (!config.address.empty())
        return "the GigE camera at " + config.address;
    return config.camera.empty() ? std::string("the first camera found") : "camera " + config.camera;
}

ErrorCode GenICamCamera::Impl::connect()
{
    GError* error = nullptr;
    ArvDevice* opened = config.address.empty() ? openById(config.camera, &error) : openByAddress(config.address, &error);
    if (!opened) {
        const ErrorCode code = openErrorCode(error);
        if (code == ErrorCode::DeviceBusy)
            detail = "Another program controls " + cameraName() + '.';
        else if (!config.address.empty())
            detail = "No GigE camera answers at " + config.address + '.';
        else
            detail = config.camera.empty() ? "No camera was found." : "No camera " + config.camera + " was found.";
        detail = withLibraryMessage(detail, error);
        g_clear_error(&error);
        return code;
    }
    // The library opens a GigE camera that another program controls read-only; every setting
    // would then go unanswered.
    if (ARV_IS_GV_DEVICE(opened) && !arv_gv_device_is_controller(ARV_GV_DEVICE(opened))) {
        g_object_unref(opened);
        detail = "Another program controls " + cameraName() + '.';
        return ErrorCode::DeviceBusy;
    }
    camera = arv_camera_new_with_device(opened, &error);
    g_object_unref(opened);
    if (!camera) {
        const ErrorCode code = openErrorCode(error);
        detail = withLibraryMessage("The camera library cannot drive " + cameraName() + '.', error);
        g_clear_error(&error);
        return code;
    }
    lost = std::make_shared<LostFlag>();
    lostHandler = g_signal_connect_data(arv_camera_get_device(camera), "control-lost", G_CALLBACK(onControlLost),
                                        new std::shared_ptr<LostFlag>(lost), releaseLostFlag, GConnectFlags(0));
    readIdentity();
    return ErrorCode::None;
}

void GenICamCamera::Impl::readIdentity()
{
    const auto text = [this](const char* (*read)(ArvCamera*, GError**)) {
        GError* error = nullptr;
        const char* value = read(camera, &error);
        g_clear_error(&error);
        return std::string(value ? value : "");
    };
    identity = {"GenICam", text(arv_camera_get_vendor_name), text(arv_camera_get_model_name),
                text(arv_camera_get_device_serial_number)};
    // Else the id or address it was opened by.
    if (identity.serial.empty())
        identity.serial = config.address.empty() ? config.camera : config.address;
}

ErrorCode GenICamCamera::Impl::configure()
{
    GError* error = nullptr;
    // Out-of-range values fail instead of being written anyway.
    arv_camera_set_range_check_policy(camera, ARV_RANGE_CHECK_POLICY_ENABLE);
    // A camera left streaming refuses region and format changes.
    arv_camera_stop_acquisition(camera, &error);
    g_clear_error(&error);

    if (const ErrorCode code = configureRegion(); code != ErrorCode::None)
        return code;
    if (const ErrorCode code = configurePixelFormat(); code != ErrorCode::None)
        return code;

    if (const ErrorCode code = applySettingKeys(camera, config, detail); code != ErrorCode::None)
        return code;
    if (const ErrorCode code = configureTriggers(); code != ErrorCode::None)
        return code;
    return applyTriggerMode(camera, config, triggers, TriggerMode::Normal, &detail);
}

ErrorCode GenICamCamera::Impl::configureRegion()
{
    GError* error = nullptr;
    const std::string region = std::to_string(device.width) + " x " + std::to_string(device.height) + " at ("
                               + std::to_string(config.offsetX) + ", " + std::to_string(config.offsetY) + ')';
    // Some cameras bound each offset alone, so a region past the sensor's edge is caught here.
    gint sensorWidth = 0, sensorHeight = 0;
    arv_camera_get_sensor_size(camera, &sensorWidth, &sensorHeight, &error);
    if (!error && sensorWidth > 0 && sensorHeight > 0
        && (config.offsetX + device.width > sensorWidth || config.offsetY + device.height > sensorHeight)) {
        detail = "The region " + region + " goes past the edge of the camera's sensor of "
                 + std::to_string(sensorWidth) + " x " + std::to_string(sensorHeight) + '.';
        return ErrorCode::FeatureRefused;
    }
    g_clear_error(&error);

    arv_camera_set_region(camera, config.offsetX, config.offsetY, device.width, device.height, &error);
    gint x = 0, y = 0, width = 0, height = 0;
    if (!error)
        arv_camera_get_region(camera, &x, &y, &width, &height, &error);
    if (error) {
        const ErrorCode code = featureErrorCode(error);
        if (code == ErrorCode::FeatureRefused)
            detail = withLibraryMessage("The camera refused the region " + region + '.', error);
        g_clear_error(&error);
        return code;
    }
    if (x != config.offsetX || y != config.offsetY || width != device.width || height != device.height) {
        detail = "The camera refused the region " + region + "; it set " + std::to_string(width) + " x "
                 + std::to_string(height) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ").";
        return ErrorCode::FeatureRefused;
    }
    return ErrorCode::None;
}

ErrorCode GenICamCamera::Impl::configurePixelFormat()
{
    GError* error = nullptr;
    arv_camera_set_pixel_format(camera, arvFormat(device.pixelFormat), &error);
    ArvPixelFormat format = 0;
    if (!error)
        format = arv_camera_get_pixel_format(camera, &error);
    if (!error && format == arvFormat(device.pixelFormat))
        return ErrorCode::None;
    const ErrorCode code = error ? takeFeatureError(error) : ErrorCode::FeatureRefused;
    if (code == ErrorCode::FeatureRefused) {
        const std::string offered = joined(availableEntries(camera, "PixelFormat"));
        detail = "The camera offers no " + std::string(nameOf(device.pixelFormat))
                 + (offered.empty() ? "." : "; it offers " + offered + '.');
    }
    return code;
}

ErrorCode GenICamCamera::Impl::configureTriggers()
{
    triggers.modes = arv_camera_is_feature_available(camera, "TriggerMode", nullptr)
                     && arv_camera_is_feature_available(camera, "TriggerSource", nullptr);
    if (!triggers.modes)
        return ErrorCode::None;
    triggers.selector = arv_camera_is_enumeration_entry_available(camera, "TriggerSelector", "FrameStart", nullptr);
    triggers.software = arv_camera_is_enumeration_entry_available(camera, "TriggerSource", "Software", nullptr)
                        && arv_camera_is_feature_available(camera, "TriggerSoftware", nullptr);
    const char* line = config.externalTriggerSource.c_str();
    if (arv_camera_is_enumeration_entry_available(camera, "TriggerSource", line, nullptr))
        return ErrorCode::None;
    const std::string sources = joined(availableEntries(camera, "TriggerSource"));
    detail = "The camera has no trigger source " + config.externalTriggerSource + " (ExternalTriggerSource)"
             + (sources.empty() ? "." : "; it has " + sources + '.');
    return ErrorCode::FeatureRefused;
}

ErrorCode GenICamCamera::Impl::runJob(DeviceWorker::Job job, Clock::time_point deadline)
{
    const ErrorCode code = jobs->run(std::move(job), deadline);
    jobTimedOut = code == ErrorCode::Timeout;
    return code;
}

// Normal mode sets the configured frame rate and its switch again, each time it is taken:
// from a live change on, they are what the user set last.
void GenICamCamera::Impl::keepLiveValue(SettingId id, double value)
{
    if (id == SettingId::FrameRate) {
        // To a thousandth: a camera that keeps its rate as a period gives the same rate back
        // only to about that.
        config.frameRate = Decimal{value, 3};
        // Setting the rate turned its switch on.
        if (config.frameRateEnable)
            config.frameRateEnable = 1;
    } else if (id == SettingId::FrameRateEnable) {
        config.frameRateEnable = static_cast<std::size_t>(value);
    }
}

ErrorCode GenICamCamera::Impl::startStream()
{
    GError* error = nullptr;
    // Sized after the region and format are final, so every buffer holds a whole frame.
    const guint payload = arv_camera_get_payload(camera, &error);
    if (error)
        return takeFeatureError(error);
    stream = arv_camera_create_stream(camera, nullptr, nullptr, &error);
    if (!stream)
        return error ? takeFeatureError(error) : ErrorCode::FeatureRefused;
    try {
        buffers.start(stream, payload, bufferCount, bufferLimit);
    } catch (const std::bad_alloc&) {
        return ErrorCode::OutOfMemory;
    }
    arv_camera_set_acquisition_mode(camera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    if (error)
        return takeFeatureError(error);
    arv_camera_start_acquisition(camera, &error);
    return takeFeatureError(error);
}

void GenICamCamera::Impl::drain()
{
    // What is queued now was complete before the grab began: stale in every mode.
    for (int i = 0; i < bufferCount; ++i) {
        ArvBuffer* buffer = popBuffer(0);
        if (!buffer)
            return;
        arv_stream_push_buffer(stream, buffer);
    }
}

ArvBuffer* GenICamCamera::Impl::popBuffer(guint64 timeoutUs)
{
    ArvBuffer* buffer =
        timeoutUs == 0 ? arv_stream_try_pop_buffer(stream) : arv_stream_timeout_pop_buffer(stream, timeoutUs);
    if (buffer)
        frames.taken(arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS, arv_buffer_get_frame_id(buffer));
    return buffer;
}

// The first good frame that completes from now on; with `madeAfterNs`, only one whose first
// packet arrived after that host time.
ErrorCode GenICamCamera::Impl::waitForFrame(QonImage& image, std::optional<std::uint64_t> madeAfterNs,
                                            Clock::time_point deadline)
{
    for (;;) {
        if (isLost())
            return ErrorCode::DeviceLost;
        const auto now = Clock::now();
        if (now >= deadline)
            return ErrorCode::Timeout;
        const auto slice = std::min<Clock::duration>(deadline - now, lostCheckInterval);
        const auto sliceUs = std::chrono::duration_cast<std::chrono::microseconds>(slice).count();
        ArvBuffer* buffer = popBuffer(static_cast<guint64>(std::max<std::int64_t>(sliceUs, 1)));
        if (!buffer)
            continue;
        bool accepted = false;
        // Incomplete or damaged frames are skipped; the camera sends another.
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            const std::uint64_t arrivedAtNs = arv_buffer_get_system_timestamp(buffer);
            if (!madeAfterNs || arrivedAtNs == 0 || arrivedAtNs >= *madeAfterNs) {
                accepted = takeFrame(buffer, image);
                buffer = nullptr;
            }
        }
        if (buffer)
            arv_stream_push_buffer(stream, buffer);
        if (accepted) {
            frames.shown();
            image.markUpdated();
            return ErrorCode::None;
        }
    }
}

// Takes a good frame's buffer into the image, or copies the frame and gives the buffer back to
// the stream; either way the stream keeps its number of buffers, also when this throws.
bool GenICamCamera::Impl::takeFrame(ArvBuffer* buffer, QonImage& image)
{
    FrameView view;
    std::size_t size = 0;
    view.data = static_cast<const std::uint8_t*>(arv_buffer_get_image_data(buffer, &size));
    view.size = size;
    view.width = arv_buffer_get_image_width(buffer);
    view.height = arv_buffer_get_image_height(buffer);
    gint paddingY = 0;
    arv_buffer_get_image_padding(buffer, &view.paddingX, &paddingY);
    view.format = programFormat(arv_buffer_get_image_pixel_format(buffer));
    bool copied = false;
    try {
        if (buffers.takeOver(buffer, view, image))
            return true;
        copied = copyFrame(view, image);
    } catch (...) {
        arv_stream_push_buffer(stream, buffer);
        throw;
    }
    arv_stream_push_buffer(stream, buffer);
    return copied;
}

void GenICamCamera::Impl::release()
{
    if (camera || stream || jobs) {
        // Released on the teardown worker and waited for only briefly: a camera that has just
        // gone silent (before the library reports it lost) answers nothing until the library's
        // retries run out, seconds that would freeze the window. One that answers is released
        // within the wait, so reopening it finds it free; opening waits for the rest.
        // A camera known to be silent is not told to stop streaming, nor waited for at all.
        const bool silent = isLost() || jobTimedOut;
        releaseLater(*teardown, CameraObjects{std::move(jobs), stream, camera, lostHandler, !silent});
        if (!silent)
            teardown->waitIdle(Clock::now() + closeWait);
    }
    jobs.reset();
    buffers.clear();
    stream = nullptr;
    camera = nullptr;
    lostHandler = 0;
    lost.reset();
    jobTimedOut = false;
    frames = {};
    identity = {};
    triggers = {};
    mode = TriggerMode::Normal;
}

GenICamCamera::GenICamCamera(std::shared_ptr<DeviceWorker> teardown) : impl_(std::make_unique<Impl>())
{
    impl_->teardown = std::move(teardown);
}

GenICamCamera::~GenICamCamera()
{
    close();
}

ErrorCode GenICamCamera::open(const DeviceConfig& device, const IniFile& ini)
{
    close();
    impl_->detail.clear();
    ConfigReader reader(ini);
    const GenICamConfig config = GenICamConfig::read(reader);
    if (reader.error() != ErrorCode::None)
        return reader.error();
    // A camera closed while lost may still be releasing its connection; a new connection to it
    // meanwhile would be cut by that teardown's last commands. Which camera a configuration
    // reaches is known only once connected, so every pending teardown counts.
    if (!impl_->teardown->waitIdle(Clock::now() + std::chrono::milliseconds(device.timeoutMs))) {
        impl_->detail = "A camera closed earlier is still being released.";
        return ErrorCode::DeviceBusy;
    }
    impl_->device = device;
    impl_->config = config;
    ErrorCode code = impl_->connect();
    if (code == ErrorCode::None)
        code = impl_->configure();
    if (code == ErrorCode::None)
        code = impl_->startStream();
    if (code != ErrorCode::None) {
        impl_->release();
        return code;
    }
    impl_->jobs = std::make_unique<DeviceWorker>();
    return ErrorCode::None;
}

std::string GenICamCamera::errorDetail() const
{
    return impl_->detail;
}

void GenICamCamera::close()
{
    impl_->release();
}

std::int32_t GenICamCamera::deviceKind() const
{
    if (!impl_->camera)
        return DeviceKind::None;
    return impl_->triggers.modes ? DeviceKind::GenICamCamera : DeviceKind::NoTriggerModes;
}

ErrorCode GenICamCamera::setTriggerMode(TriggerMode mode)
{
    Impl& d = *impl_;
    if (!d.camera)
        return ErrorCode::NotOpen;
    if (mode != TriggerMode::Normal && (!d.triggers.modes || (mode == TriggerMode::Internal && !d.triggers.software)))
        return ErrorCode::TriggerNotSupported;
    if (d.isLost())
        return ErrorCode::DeviceLost;
    const auto deadline = Clock::now() + std::chrono::milliseconds(d.device.timeoutMs);
    const ErrorCode code = d.runJob(
        [camera = d.camera, config = d.config, triggers = d.triggers, mode] {
            // Many cameras lock the trigger features while they stream.
            GError* error = nullptr;
            arv_camera_stop_acquisition(camera, &error);
            if (error)
                return takeFeatureError(error);
            const ErrorCode applied = applyTriggerMode(camera, config, triggers, mode);
            arv_camera_start_acquisition(camera, &error);
            return applied != ErrorCode::None ? applied : takeFeatureError(error);
        },
        deadline);
    if (code == ErrorCode::None)
        d.mode = mode;
    return code != ErrorCode::None && d.isLost() ? ErrorCode::DeviceLost : code;
}

ErrorCode GenICamCamera::grab(QonImage& image)
{
    Impl& d = *impl_;
    if (!d.camera)
        return ErrorCode::NotOpen;
    if (d.isLost())
        return ErrorCode::DeviceLost;
    const std::uint64_t calledAtNs = hostTimeNs();
    const auto deadline = Clock::now() + std::chrono::milliseconds(d.device.timeoutMs);
    d.drain();
    // A running camera's next frame to complete is the one, even if it was already on its way:
    // a large frame's transfer takes a good part of a frame time, and passing it over would
    // cost a whole frame more. A triggered frame must have been made for this grab.
    const std::optional<std::uint64_t> madeAfterNs =
        d.mode == TriggerMode::Normal ? std::nullopt : std::optional<std::uint64_t>(calledAtNs);
    if (d.mode == TriggerMode::Internal) {
        ArvCamera* camera = d.camera;
        const ErrorCode fired = d.runJob(
            [camera] {
                GError* error = nullptr;
                arv_camera_software_trigger(camera, &error);
                return takeFeatureError(error);
            },
            deadline);
        if (fired != ErrorCode::None)
            return d.isLost() ? ErrorCode::DeviceLost : fired;
    }
    return d.waitForFrame(image, madeAfterNs, deadline);
}

StreamStatistics GenICamCamera::streamStatistics()
{
    const Impl& d = *impl_;
    if (!d.stream)
        return {};
    // Counters that the stream's own thread keeps; reading them asks nothing of the camera.
    guint64 completed = 0, failures = 0;
    arv_stream_get_statistics(d.stream, &completed, &failures, nullptr);
    return d.frames.statistics(completed, failures);
}

std::vector<CameraSetting> GenICamCamera::settings()
{
    Impl& d = *impl_;
    if (!d.camera || d.isLost())
        return {};
    const auto deadline = Clock::now() + std::chrono::milliseconds(d.device.timeoutMs);
    // Filled by a job that may end after this returns, so shared with it.
    auto read = std::make_shared<std::vector<CameraSetting>>();
    if (d.runJob([camera = d.camera, read] { return readSettings(camera, *read); }, deadline) != ErrorCode::None)
        return {};
    return std::move(*read);
}

SettingOutcome GenICamCamera::set(SettingId id, double value)
{
    Impl& d = *impl_;
    if (!d.camera)
        return {ErrorCode::NotOpen, 0.0, {}};
    if (d.isLost())
        return {ErrorCode::DeviceLost, 0.0, {}};
    const auto deadline = Clock::now() + std::chrono::milliseconds(d.device.timeoutMs);
    auto outcome = std::make_shared<SettingOutcome>();
    // A camera that did not answer ends the job with its code, as a grab's would; a refusal
    // is the outcome's.
    const ErrorCode ran = d.runJob(
        [camera = d.camera, id, value, outcome] {
            *outcome = writeSetting(camera, id, value);
            return isDeviceFailure(outcome->code) ? outcome->code : ErrorCode::None;
        },
        deadline);
    if (ran != ErrorCode::None)
        return {d.isLost() ? ErrorCode::DeviceLost : ran, 0.0, {}};
    if (outcome->code == ErrorCode::None)
        d.keepLiveValue(id, outcome->value);
    return *outcome;
}

CameraIdentity GenICamCamera::identity() const
{
    return impl_->identity;
}

} // namespace qon
