#include "imaging/backends/gstreamer/SampleConverter.h"

#include "imaging/backends/gstreamer/BgrxRows.h"
#include "imaging/backends/gstreamer/SampleCopy.h"
#include "imaging/capture/StreamingCopy.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <iterator>

namespace qon {
namespace {

// The 8-bit YUV formats that GStreamer converts into B, G, R, x faster than into R, G, B (about
// twice as fast from I420), with the same pixels once reordered: the conversion test's table shows
// them identical to videoconvert's R, G, B.
constexpr GstVideoFormat viaBgrx[] = {
    GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_YV12, GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_NV21,
    GST_VIDEO_FORMAT_YUY2, GST_VIDEO_FORMAT_UYVY, GST_VIDEO_FORMAT_YVYU, GST_VIDEO_FORMAT_Y42B,
    GST_VIDEO_FORMAT_Y444, GST_VIDEO_FORMAT_Y41B, GST_VIDEO_FORMAT_AYUV, GST_VIDEO_FORMAT_v308,
};

// videoconvert's grey of 8-bit YUV is its Y when the YUV has the grey's matrix (BT.601), of
// either range; of another matrix it is the Y of that matrix's colours.
bool lumaIsGrey(const GstVideoInfo& in, const GstVideoInfo& grey)
{
    return GST_VIDEO_INFO_IS_YUV(&in) && GST_VIDEO_INFO_COMP_DEPTH(&in, 0) == 8
           && in.colorimetry.matrix == grey.colorimetry.matrix;
}

// The Y samples of a mapped frame into tightly packed rows at `out`.
void copyLuma(const GstVideoFrame& frame, std::uint8_t* out)
{
    const auto* in = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 0));
    const std::size_t stride = static_cast<std::size_t>(GST_VIDEO_FRAME_COMP_STRIDE(&frame, 0));
    const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, 0);
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    if (step == 1) {
        copyPlane(out, in, stride, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
        return;
    }
    for (int y = 0; y < height; ++y, in += stride, out += width)
        for (int x = 0; x < width; ++x)
            out[x] = in[x * step];
}

bool sameKind(const GstVideoInfo& a, const GstVideoInfo& b)
{
    return (GST_VIDEO_INFO_IS_YUV(&a) && GST_VIDEO_INFO_IS_YUV(&b))
           || (GST_VIDEO_INFO_IS_RGB(&a) && GST_VIDEO_INFO_IS_RGB(&b))
           || (GST_VIDEO_INFO_IS_GRAY(&a) && GST_VIDEO_INFO_IS_GRAY(&b));
}

// The frame that videoconvert makes of `in` in `format` for a sink that asks for no colorimetry, in
// rows without padding. Its range and matrix decide the pixels (primaries and transfer are left as
// they are), so they are the ones videoconvert negotiates: the input's own between formats of one
// kind (RGB, YUV, grey) when its caps name them, the format's defaults otherwise.
GstVideoInfo convertedInfo(const GstVideoInfo& in, bool inNamesColorimetry, GstVideoFormat format)
{
    GstVideoInfo out;
    gst_video_info_init(&out);
    gst_video_info_set_interlaced_format(&out, format, GST_VIDEO_INFO_INTERLACE_MODE(&in), GST_VIDEO_INFO_WIDTH(&in),
                                         GST_VIDEO_INFO_HEIGHT(&in));
    GST_VIDEO_INFO_FIELD_ORDER(&out) = GST_VIDEO_INFO_FIELD_ORDER(&in);
    GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
    GST_VIDEO_INFO_PAR_N(&out) = GST_VIDEO_INFO_PAR_N(&in);
    GST_VIDEO_INFO_PAR_D(&out) = GST_VIDEO_INFO_PAR_D(&in);
    if (inNamesColorimetry && sameKind(in, out))
        out.colorimetry = in.colorimetry;
    // The image's rows: one plane, no padding.
    GST_VIDEO_INFO_PLANE_STRIDE(&out, 0) = GST_VIDEO_INFO_WIDTH(&out) * GST_VIDEO_INFO_COMP_PSTRIDE(&out, 0);
    GST_VIDEO_INFO_SIZE(&out) =
        static_cast<gsize>(GST_VIDEO_INFO_PLANE_STRIDE(&out, 0)) * static_cast<gsize>(GST_VIDEO_INFO_HEIGHT(&out));
    return out;
}

// videoconvert's own settings (its properties' defaults), so that the pixels are the ones it made.
// One thread: what counts is the processor time a frame costs, which helper threads only add to.
GstStructure* videoconvertOptions()
{
    return gst_structure_new(
        "GstVideoConvertConfig", GST_VIDEO_CONVERTER_OPT_DITHER_METHOD, GST_TYPE_VIDEO_DITHER_METHOD,
        GST_VIDEO_DITHER_BAYER, GST_VIDEO_CONVERTER_OPT_DITHER_QUANTIZATION, G_TYPE_UINT, 1u,
        GST_VIDEO_CONVERTER_OPT_CHROMA_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD,
        GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_CONVERTER_OPT_ALPHA_MODE, GST_TYPE_VIDEO_ALPHA_MODE,
        GST_VIDEO_ALPHA_MODE_COPY, GST_VIDEO_CONVERTER_OPT_ALPHA_VALUE, G_TYPE_DOUBLE, 1.0,
        GST_VIDEO_CONVERTER_OPT_CHROMA_MODE, GST_TYPE_VIDEO_CHROMA_MODE, GST_VIDEO_CHROMA_MODE_FULL,
        GST_VIDEO_CONVERTER_OPT_MATRIX_MODE, GST_TYPE_VIDEO_MATRIX_MODE, GST_VIDEO_MATRIX_MODE_FULL,
        GST_VIDEO_CONVERTER_OPT_GAMMA_MODE, GST_TYPE_VIDEO_GAMMA_MODE, GST_VIDEO_GAMMA_MODE_NONE,
        GST_VIDEO_CONVERTER_OPT_PRIMARIES_MODE, GST_TYPE_VIDEO_PRIMARIES_MODE, GST_VIDEO_PRIMARIES_MODE_NONE,
        GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1u, nullptr);
}

// A video frame mapped for as long as it is in scope.
struct MappedFrame {
    GstVideoFrame frame;
    bool mapped;
    MappedFrame(const GstVideoInfo* info, GstBuffer* buffer, GstMapFlags flags)
        : mapped(gst_video_frame_map(&frame, info, buffer, flags))
    {
    }
    ~MappedFrame()
    {
        if (mapped)
            gst_video_frame_unmap(&frame);
    }
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;
};

} // namespace

struct SampleConverter::Conversion {
    enum class Route {
        Copy,    // the source gives the configured format
        Direct,  // converted into the image
        ViaBgrx, // converted into `staged` and reordered into the image
        Luma,    // the Y samples are the grey
    };
    GstCaps* caps = nullptr; // what it was made for
    GstVideoInfo in;
    GstVideoInfo out;
    GstVideoInfo staged;
    Route route = Route::Copy;
    GstVideoConverter* converter = nullptr; // into `out`, or `staged` on the way through B, G, R, x
    GstBuffer* scratch = nullptr;           // the staged frame's, made once for the caps

    ~Conversion()
    {
        if (scratch)
            gst_buffer_unref(scratch);
        if (converter)
            gst_video_converter_free(converter);
        if (caps)
            gst_caps_unref(caps);
    }
};

GstCaps* sinkCaps(const SinkFormat& format, const FrameShape& shape)
{
    GstCaps* caps = shapedCaps("video/x-raw", format.name, shape);
    if (format.converted) {
        GstCaps* shaped = shapedCaps("video/x-raw", nullptr, shape);
        GstCaps* raw = gst_video_make_raw_caps(nullptr, 0);
        gst_caps_append(caps, gst_caps_intersect(shaped, raw));
        gst_caps_unref(raw);
        gst_caps_unref(shaped);
    }
    return caps;
}

SampleConverter::SampleConverter(const SinkFormat& format) : format_(format) {}

SampleConverter::~SampleConverter() = default;

std::string SampleConverter::prepare(GstCaps* caps)
{
    if (conversion_ && (caps == conversion_->caps || gst_caps_is_equal(caps, conversion_->caps)))
        return {};
    conversion_.reset();
    auto conversion = std::make_unique<Conversion>();
    if (!caps || !gst_video_info_from_caps(&conversion->in, caps))
        return "the source's frames are not raw video";
    Conversion& c = *conversion;
    const GstVideoFormat given = GST_VIDEO_INFO_FORMAT(&c.in);
    if (given != gst_video_format_from_string(format_.name)) {
        if (!format_.converted)
            return std::string("GStreamer cannot convert the source's ") + gst_video_format_to_string(given)
                   + " frames into " + format_.name;
        const bool namesColorimetry = gst_structure_has_field(gst_caps_get_structure(caps, 0), "colorimetry");
        const GstVideoFormat stored = gst_video_format_from_string(format_.stored);
        c.out = convertedInfo(c.in, namesColorimetry, stored);
        if (stored == GST_VIDEO_FORMAT_GRAY8 && lumaIsGrey(c.in, c.out)) {
            c.route = Conversion::Route::Luma;
        } else if (stored == GST_VIDEO_FORMAT_RGB
                   && std::find(std::begin(viaBgrx), std::end(viaBgrx), given) != std::end(viaBgrx)) {
            c.route = Conversion::Route::ViaBgrx;
            c.staged = convertedInfo(c.in, namesColorimetry, GST_VIDEO_FORMAT_BGRx);
            c.converter = gst_video_converter_new(&c.in, &c.staged, videoconvertOptions());
            c.scratch = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&c.staged), nullptr);
        } else {
            c.route = Conversion::Route::Direct;
            c.converter = gst_video_converter_new(&c.in, &c.out, videoconvertOptions());
        }
        if (c.route != Conversion::Route::Luma
            && (!c.converter || (c.route == Conversion::Route::ViaBgrx && !c.scratch)))
            return std::string("GStreamer cannot convert the source's ") + gst_video_format_to_string(given)
                   + " frames into " + format_.name;
    }
    conversion->caps = gst_caps_ref(caps);
    conversion_ = std::move(conversion);
    return {};
}

bool SampleConverter::fill(GstSample* sample, QonImage& image)
{
    if (!prepare(gst_sample_get_caps(sample)).empty())
        return false;
    Conversion& c = *conversion_;
    if (c.route == Conversion::Route::Copy)
        return copySample(sample, image);
    const int width = GST_VIDEO_INFO_WIDTH(&c.out);
    const int height = GST_VIDEO_INFO_HEIGHT(&c.out);
    if (!image.hasGeometry(format_.format, width, height) || image.sizeBytes() != GST_VIDEO_INFO_SIZE(&c.out))
        return false;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!buffer)
        return false;
    // Mapped as a video frame, so that the strides of the buffer's own metadata are used.
    const MappedFrame source(&c.in, buffer, GST_MAP_READ);
    if (!source.mapped)
        return false;
    if (c.route == Conversion::Route::Luma) {
        // Every row of the image is written: a frame of other rows (a field) does not fit.
        if (GST_VIDEO_FRAME_WIDTH(&source.frame) != width || GST_VIDEO_FRAME_HEIGHT(&source.frame) != height)
            return false;
        image.beginFrame();
        copyLuma(source.frame, image.data());
        return true;
    }
    if (c.route == Conversion::Route::ViaBgrx) {
        MappedFrame staged(&c.staged, c.scratch, GST_MAP_WRITE);
        if (!staged.mapped)
            return false;
        gst_video_converter_frame(c.converter, &source.frame, &staged.frame);
        image.beginFrame();
        bgrxIntoRgb(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&staged.frame, 0)),
                    static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&staged.frame, 0)), image.data(), width,
                    height);
        return true;
    }
    image.beginFrame();
    // The image's buffer, lent to GStreamer for the conversion's writes alone.
    GstBuffer* target = gst_buffer_new_wrapped_full(GstMemoryFlags(0), image.data(), image.sizeBytes(), 0,
                                                    image.sizeBytes(), nullptr, nullptr);
    bool converted = false;
    {
        MappedFrame written(&c.out, target, GST_MAP_WRITE);
        if (written.mapped)
            gst_video_converter_frame(c.converter, &source.frame, &written.frame);
        converted = written.mapped;
    }
    gst_buffer_unref(target);
    return converted;
}

} // namespace qon
