#pragma once

#include <cstdint>
#include <string>

namespace qon {

class QonImage;

// The capture control as the windows see it. Device failures are reported only through
// GetErrorCode; a thrown ControlError is a failed call.
class IQonVideo_Tesk {
public:
    virtual ~IQonVideo_Tesk() = default;

    // The configuration file (UTF-8 path) that the next Open uses.
    virtual void ConfFilePath(const std::string& path) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // 0 when the last Open or Grab succeeded, otherwise the error code.
    virtual void GetErrorCode(std::int32_t& code) = 0;
    // What the control knows beyond the code of the last failed Open (the formats the camera
    // offers, the address that does not answer, the program that holds the camera), as UTF-8
    // text; empty when it knows nothing more or the last Open succeeded.
    virtual void GetErrorDetail(std::string& text) = 0;
    virtual void GetDeviceKind(std::int32_t& kind) = 0;
    // 0 normal, 1 internal trigger, 2 external trigger.
    virtual void SetTriggerMode(std::int32_t mode) = 0;
    virtual void PrepareImage(QonImage& image) = 0;
    // Returns when the frame is in the image, or when the device has failed or timed out.
    virtual void Grab(QonImage& image) = 0;
};

} // namespace qon
