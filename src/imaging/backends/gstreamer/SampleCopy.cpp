#include "imaging/backends/gstreamer/SampleCopy.h"

#include "imaging/capture/FrameCopy.h"
#include "imaging/backends/gstreamer/SinkFormat.h"

#include <gst/gst.h>
#include <gst/video/video.h>

namespace qon {

// Copied rather than kept: a camera's buffers come from a small pool (often two to four) that
// the driver captures into, and one held by the image and another by the view would stall it.
bool copySample(GstSample* sample, QonImage& image)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return false;
    // Mapped as a video frame, so that strides from the buffer's own metadata are used.
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return false;
    FrameView view;
    view.data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const auto* mapped = static_cast<const std::uint8_t*>(frame.map[0].data);
    view.size = frame.map[0].size - static_cast<std::size_t>(view.data - mapped);
    view.width = GST_VIDEO_FRAME_WIDTH(&frame);
    view.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    view.paddingX = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0) - view.width * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, 0);
    view.format = pixelFormatOfSink(gst_video_format_to_string(GST_VIDEO_FRAME_FORMAT(&frame)));
    const bool copied = copyFrame(view, image);
    gst_video_frame_unmap(&frame);
    return copied;
}

} // namespace qon
