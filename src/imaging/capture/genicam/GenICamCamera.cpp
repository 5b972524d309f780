#include "imaging/capture/genicam/GenICamCamera.h"

#include "imaging/QonImage.h"
#include "imaging/capture/genicam/ArvErrors.h"
#include "imaging/capture/genicam/DeviceThread.h"
#include "imaging/capture/FrameCopy.h"
#include "imaging/capture/genicam/GenICamConfig.h"
#include "imaging/capture/genicam/GenICamTeardown.h"

#include <arv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

namespace qon {
namespace {

using Clock = DeviceThread::Clock;

// Enough to keep a running camera streaming while the program copies one frame.
constexpr int bufferCount = 4;
// How often a waiting grab looks whether the library has reported the camera lost.
constexpr auto lostCheckInterval = std::chrono::milliseconds(50);
constexpr guint16 gvcpPort = 3956;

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
    // The library's fake cameras are hidden unless asked for.
    if (id.rfind("Fake_", 0) == 0)
        arv_enable_interface("Fake");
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

// Runs on the device thread once the camera is open, so it uses only what it is given: a job
// stuck on a silent camera may still run after the camera is closed.
ErrorCode applyTriggerMode(ArvCamera* camera, const GenICamConfig& config, TriggerFeatures triggers,
                           TriggerMode target)
{
    if (target == TriggerMode::Normal && config.frameRate) {
        // The library's frame-rate call turns the frame trigger off as a side effect, so it
        // comes before any trigger setting.
        GError* error = nullptr;
        arv_camera_set_frame_rate(camera, *config.frameRate, &error);
        if (error)
            return takeFeatureError(error);
    }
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
    gulong lostHandler = 0;
    std::shared_ptr<LostFlag> lost;
    std::unique_ptr<DeviceThread> thread;
    // The last job did not end by its deadline: it may still be waiting on a silent camera.
    bool jobTimedOut = false;
    TriggerFeatures triggers;
    TriggerMode mode = TriggerMode::Normal;

    bool isLost() const { return lost && lost->lost; }
    ErrorCode connect();
    ErrorCode configure();
    ErrorCode startStream();
    ErrorCode runJob(DeviceThread::Job job, Clock::time_point deadline);
    void drain();
    ErrorCode waitForFrame(QonImage& image, std::uint64_t calledAtNs, Clock::time_point deadline);
    void release();
};

ErrorCode GenICamCamera::Impl::connect()
{
    GError* error = nullptr;
    ArvDevice* opened = config.address.empty() ? openById(config.camera, &error) : openByAddress(config.address, &error);
    if (!opened) {
        const ErrorCode code = openErrorCode(error);
        g_clear_error(&error);
        return code;
    }
    // The library opens a GigE camera that another program controls read-only; every setting
    // would then go unanswered.
    if (ARV_IS_GV_DEVICE(opened) && !arv_gv_device_is_controller(ARV_GV_DEVICE(opened))) {
        g_object_unref(opened);
        return ErrorCode::DeviceBusy;
    }
    camera = arv_camera_new_with_device(opened, &error);
    g_object_unref(opened);
    if (!camera) {
        const ErrorCode code = openErrorCode(error);
        g_clear_error(&error);
        return code;
    }
    lost = std::make_shared<LostFlag>();
    lostHandler = g_signal_connect_data(arv_camera_get_device(camera), "control-lost", G_CALLBACK(onControlLost),
                                        new std::shared_ptr<LostFlag>(lost), releaseLostFlag, GConnectFlags(0));
    return ErrorCode::None;
}

ErrorCode GenICamCamera::Impl::configure()
{
    GError* error = nullptr;
    // Out-of-range values fail instead of being written anyway.
    arv_camera_set_range_check_policy(camera, ARV_RANGE_CHECK_POLICY_ENABLE);
    // A camera left streaming refuses region and format changes.
    arv_camera_stop_acquisition(camera, &error);
    g_clear_error(&error);

    // Some cameras bound each offset alone, so a region past the sensor's edge is caught here.
    gint sensorWidth = 0, sensorHeight = 0;
    arv_camera_get_sensor_size(camera, &sensorWidth, &sensorHeight, &error);
    if (!error && sensorWidth > 0 && sensorHeight > 0
        && (config.offsetX + device.width > sensorWidth || config.offsetY + device.height > sensorHeight))
        return ErrorCode::FeatureRefused;
    g_clear_error(&error);

    arv_camera_set_region(camera, config.offsetX, config.offsetY, device.width, device.height, &error);
    if (error)
        return takeFeatureError(error);
    gint x = 0, y = 0, width = 0, height = 0;
    arv_camera_get_region(camera, &x, &y, &width, &height, &error);
    if (error)
        return takeFeatureError(error);
    if (x != config.offsetX || y != config.offsetY || width != device.width || height != device.height)
        return ErrorCode::FeatureRefused;

    arv_camera_set_pixel_format(camera, arvFormat(device.pixelFormat), &error);
    if (error)
        return takeFeatureError(error);
    const ArvPixelFormat format = arv_camera_get_pixel_format(camera, &error);
    if (error)
        return takeFeatureError(error);
    if (format != arvFormat(device.pixelFormat))
        return ErrorCode::FeatureRefused;

    if (config.exposureUs) {
        if (!arv_camera_is_exposure_time_available(camera, nullptr))
            return ErrorCode::FeatureRefused;
        if (arv_camera_is_exposure_auto_available(camera, nullptr))
            arv_camera_set_exposure_time_auto(camera, ARV_AUTO_OFF, nullptr);
        arv_camera_set_exposure_time(camera, *config.exposureUs, &error);
        if (error)
            return takeFeatureError(error);
    }
    if (config.gain) {
        if (!arv_camera_is_gain_available(camera, nullptr))
            return ErrorCode::FeatureRefused;
        if (arv_camera_is_gain_auto_available(camera, nullptr))
            arv_camera_set_gain_auto(camera, ARV_AUTO_OFF, nullptr);
        arv_camera_set_gain(camera, *config.gain, &error);
        if (error)
            return takeFeatureError(error);
    }
    if (config.frameRate && !arv_camera_is_frame_rate_available(camera, nullptr))
        return ErrorCode::FeatureRefused;

    triggers.modes = arv_camera_is_feature_available(camera, "TriggerMode", nullptr)
                     && arv_camera_is_feature_available(camera, "TriggerSource", nullptr);
    if (triggers.modes) {
        triggers.selector = arv_camera_is_enumeration_entry_available(camera, "TriggerSelector", "FrameStart", nullptr);
        triggers.software = arv_camera_is_enumeration_entry_available(camera, "TriggerSource", "Software", nullptr)
                            && arv_camera_is_feature_available(camera, "TriggerSoftware", nullptr);
        if (!arv_camera_is_enumeration_entry_available(camera, "TriggerSource",
                                                       config.externalTriggerSource.c_str(), nullptr))
            return ErrorCode::FeatureRefused;
    }
    return applyTriggerMode(camera, config, triggers, TriggerMode::Normal);
}

ErrorCode GenICamCamera::Impl::runJob(DeviceThread::Job job, Clock::time_point deadline)
{
    const ErrorCode code = thread->run(std::move(job), deadline);
    jobTimedOut = code == ErrorCode::Timeout;
    return code;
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
    for (int i = 0; i < bufferCount; ++i) {
        // g_try_malloc, since the library's own allocation aborts the program when memory runs out.
        void* memory = g_try_malloc(payload);
        if (!memory)
            return ErrorCode::OutOfMemory;
        arv_stream_push_buffer(stream, arv_buffer_new_full(payload, memory, memory, g_free));
    }
    arv_camera_set_acquisition_mode(camera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
    if (error)
        return takeFeatureError(error);
    arv_camera_start_acquisition(camera, &error);
    return takeFeatureError(error);
}

void GenICamCamera::Impl::drain()
{
    // Only what is queued now is stale; frames arriving meanwhile are judged by their time.
    for (int i = 0; i < bufferCount; ++i) {
        ArvBuffer* buffer = arv_stream_try_pop_buffer(stream);
        if (!buffer)
            return;
        arv_stream_push_buffer(stream, buffer);
    }
}

ErrorCode GenICamCamera::Impl::waitForFrame(QonImage& image, std::uint64_t calledAtNs, Clock::time_point deadline)
{
    for (;;) {
        if (isLost())
            return ErrorCode::DeviceLost;
        const auto now = Clock::now();
        if (now >= deadline)
            return ErrorCode::Timeout;
        const auto slice = std::min<Clock::duration>(deadline - now, lostCheckInterval);
        const auto sliceUs = std::chrono::duration_cast<std::chrono::microseconds>(slice).count();
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, static_cast<guint64>(std::max<std::int64_t>(sliceUs, 1)));
        if (!buffer)
            continue;
        bool accepted = false;
        // Incomplete or damaged frames are skipped; the camera sends another.
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            const std::uint64_t arrivedAtNs = arv_buffer_get_system_timestamp(buffer);
            // A frame whose first packet came before the call was already on its way: stale.
            if (arrivedAtNs == 0 || arrivedAtNs >= calledAtNs) {
                FrameView view;
                std::size_t size = 0;
                view.data = static_cast<const std::uint8_t*>(arv_buffer_get_image_data(buffer, &size));
                view.size = size;
                view.width = arv_buffer_get_image_width(buffer);
                view.height = arv_buffer_get_image_height(buffer);
                gint paddingY = 0;
                arv_buffer_get_image_padding(buffer, &view.paddingX, &paddingY);
                view.format = programFormat(arv_buffer_get_image_pixel_format(buffer));
                accepted = copyFrame(view, image);
            }
        }
        arv_stream_push_buffer(stream, buffer);
        if (accepted) {
            image.markUpdated();
            return ErrorCode::None;
        }
    }
}

void GenICamCamera::Impl::release()
{
    // A lost camera, or one a job is still waiting on, answers nothing until the library's
    // retries run out (seconds); it is released in the background so closing returns at once.
    // A camera that answers is released here, so that reopening it finds it free.
    const bool silent = isLost() || jobTimedOut;
    CameraObjects objects{std::move(thread), stream, camera, lostHandler, !silent};
    if (silent)
        GenICamTeardown::instance().releaseLater(std::move(objects));
    else
        GenICamTeardown::releaseNow(std::move(objects));
    stream = nullptr;
    camera = nullptr;
    lostHandler = 0;
    lost.reset();
    jobTimedOut = false;
    triggers = {};
    mode = TriggerMode::Normal;
}

GenICamCamera::GenICamCamera() : impl_(std::make_unique<Impl>()) {}

GenICamCamera::~GenICamCamera()
{
    close();
}

ErrorCode GenICamCamera::open(const DeviceConfig& device, const IniFile& ini)
{
    close();
    ConfigReader reader(ini);
    const GenICamConfig config = GenICamConfig::read(reader);
    if (reader.error() != ErrorCode::None)
        return reader.error();
    // A camera closed while lost may still be releasing its connection; a new connection to it
    // meanwhile would be cut by that teardown's last commands. Which camera a configuration
    // reaches is known only once connected, so every pending teardown counts.
    if (!GenICamTeardown::instance().waitIdle(Clock::now() + std::chrono::milliseconds(device.timeoutMs)))
        return ErrorCode::DeviceBusy;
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
    impl_->thread = std::make_unique<DeviceThread>();
    return ErrorCode::None;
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
    return d.waitForFrame(image, calledAtNs, deadline);
}

} // namespace qon
