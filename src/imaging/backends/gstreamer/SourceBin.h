#pragma once

#include "imaging/controls/ErrorCodes.h"
#include "imaging/backends/gstreamer/GStreamerConfig.h"

#include <cstdint>
#include <optional>
#include <string>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstCaps GstCaps;

namespace qon {

// The size and rate every frame must have.
struct FrameShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<FrameRate> frameRate;
};

// Caps of `media` (video/x-raw, image/jpeg) at the shape, with `format` when given.
GstCaps* shapedCaps(const char* media, const char* format, const FrameShape& shape);

// The part of the pipeline that makes the frames, as a bin whose output linkSourceOutput()
// connects. `bin` is a full reference, or nullptr with the refusal's `code` and `detail`.
struct SourceBin {
    GstElement* bin = nullptr;
    ErrorCode code = ErrorCode::None;
    std::string detail;
};

// A source in gst-launch syntax. A description is configuration, not a program: one that has
// too many elements, does not parse, names an element this machine lacks, or breaks the rules
// of descriptionRefusal() is refused with code 4. Nothing of it runs before that check, which
// looks at the parsed elements, not at the text.
SourceBin describedSource(const std::string& description);
// The V4L2 camera at `devicePath`, or with an empty path the first camera that the device
// monitor finds (5 when there is none). The camera gives the shape raw or as JPEG, which is
// decoded; it is never scaled.
SourceBin cameraSource(const std::string& devicePath, const FrameShape& shape);
// The same around a camera element already made (a floating reference, which it takes over).
SourceBin cameraBin(GstElement* camera, const FrameShape& shape);

// Connects the bin's output to `target`: None, 13 when the output's format cannot go to
// `target`, 4 when the description left no output to connect.
ErrorCode linkSourceOutput(GstElement* bin, GstPad* target);

} // namespace qon
