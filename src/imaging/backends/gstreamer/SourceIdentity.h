#pragma once

#include "imaging/core/Acquisition.h"

// The library's own names for its objects; its headers stay out of this one.
typedef struct _GstElement GstElement;

namespace qon {

// The camera a running pipeline reads: where its source names a device (a V4L2 camera), the
// device's name as its driver gives it, else the device itself, with the device as the serial
// (the id it is opened by); otherwise the source element's kind ("videotestsrc", "rtspsrc").
CameraIdentity sourceIdentity(GstElement* pipeline);

} // namespace qon
