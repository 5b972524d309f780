#pragma once

#include "imaging/core/QonImage.h"
#include "imaging/backends/gstreamer/SinkFormat.h"
#include "imaging/backends/gstreamer/SourceBin.h"

#include <memory>
#include <string>

// The library's own names for its objects; its headers stay out of this one.
typedef struct _GstCaps GstCaps;
typedef struct _GstSample GstSample;

namespace qon {

// What the sink takes: frames in the configured format first, so that a source that can give
// them gives them and nothing converts them; then, for a format that is converted into, frames
// of any raw format GStreamer converts, in the source's own format. All of the shape.
GstCaps* sinkCaps(const SinkFormat& format, const FrameShape& shape);

// Gets the frames a grab returns into the image in the configured format, on the grabbing
// thread: copied when the source gave that format, otherwise converted as videoconvert would
// have converted them in the pipeline, pixel for pixel. The frames nobody grabs are never
// touched. The conversion, and the scratch frame that one through B, G, R, x writes, is made
// once for the caps the sink negotiated, again only when they change, and freed with this.
class SampleConverter {
public:
    explicit SampleConverter(const SinkFormat& format);
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    // Readies the conversion of frames of `caps`: empty, or why GStreamer cannot convert them.
    std::string prepare(GstCaps* caps);
    // The sample's frame into `image`, which must have the configured format and the frame's
    // size. False, with the image left alone, when the frame does not fit or cannot be converted.
    // Throws std::bad_alloc when the image needs a new buffer and none can be had.
    bool fill(GstSample* sample, QonImage& image);

private:
    struct Conversion;
    SinkFormat format_;
    std::unique_ptr<Conversion> conversion_;
};

} // namespace qon
