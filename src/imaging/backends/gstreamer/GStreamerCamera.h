#pragma once

#include "imaging/capture/CaptureBackend.h"
#include "imaging/capture/DeviceWorker.h"

#include <memory>

namespace qon {

// Sources through GStreamer: V4L2 cameras (webcams), and any source written in gst-launch
// syntax (network cameras, files, test patterns). The library stays behind the pimpl: its
// GLib headers must never meet Qt's, and its streaming threads only ever touch this back
// end's own state. A device without trigger modes (kind 12).
class GStreamerCamera final : public CaptureBackend {
public:
    // `pipelines` builds, starts and stops the pipelines of every GStreamer back end of the
    // program, one after another.
    explicit GStreamerCamera(std::shared_ptr<DeviceWorker> pipelines);
    ~GStreamerCamera() override;

    ErrorCode open(const DeviceConfig& device, const IniFile& ini) override;
    std::string errorDetail() const override;
    void close() override;
    std::int32_t deviceKind() const override;
    ErrorCode setTriggerMode(TriggerMode mode) override;
    ErrorCode grab(QonImage& image) override;
    // Delivered: the frames that reached the sink; never shown: those of a live source that the
    // next frame replaced before a grab took them; dropped: not known.
    StreamStatistics streamStatistics() override;
    // The device that the source reads, or the source element (SourceIdentity.h).
    CameraIdentity identity() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qon
