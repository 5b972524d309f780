#include "imaging/backends/genicam/ArvErrors.h"

#include <arv.h>

namespace qon {
namespace {

bool isDeviceError(const GError* error, ArvDeviceError code)
{
    return error->domain == ARV_DEVICE_ERROR && error->code == code;
}

bool isBusy(const GError* error)
{
    return isDeviceError(error, ARV_DEVICE_ERROR_NOT_CONTROLLER)
           || isDeviceError(error, ARV_DEVICE_ERROR_PROTOCOL_ERROR_BUSY)
           || isDeviceError(error, ARV_DEVICE_ERROR_PROTOCOL_ERROR_ACCESS_DENIED);
}

} // namespace

ErrorCode openErrorCode(const GError* error)
{
    if (!error)
        return ErrorCode::DeviceNotFound;
    if (isBusy(error))
        return ErrorCode::DeviceBusy;
    // Not found, no answer at the address, no description file: nothing usable is there.
    return ErrorCode::DeviceNotFound;
}

ErrorCode featureErrorCode(const GError* error)
{
    if (!error)
        return ErrorCode::None;
    if (isBusy(error))
        return ErrorCode::DeviceBusy;
    if (isDeviceError(error, ARV_DEVICE_ERROR_TIMEOUT))
        return ErrorCode::Timeout;
    if (isDeviceError(error, ARV_DEVICE_ERROR_NOT_CONNECTED) || isDeviceError(error, ARV_DEVICE_ERROR_TRANSFER_ERROR))
        return ErrorCode::DeviceLost;
    // A missing feature, a value out of range or not an entry, a write the camera rejected.
    return ErrorCode::FeatureRefused;
}

} // namespace qon
