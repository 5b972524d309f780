/*
 * Both lookups scan one small table, forwards by pixel format and backwards by GStreamer's name; a
 * format or name without a row, or a null name, gives nullopt.
 */
#include "imaging/backends/gstreamer/SinkFormat.h"

#include <string_view>

namespace qon {
namespace {

// BGR8 is the one row whose stored layout differs from its name.
constexpr SinkFormat sinkFormats[] = {
    {PixelFormat::Mono8, "GRAY8", "GRAY8", true},
    {PixelFormat::Mono16, "GRAY16_LE", "GRAY16_LE", false},
    {PixelFormat::RGB8, "RGB", "RGB", true},
    {PixelFormat::BGR8, "BGR", "RGB", true},
};

} // namespace

std::optional<SinkFormat> sinkFormatFor(PixelFormat format)
{
    for (const SinkFormat& f : sinkFormats)
        if (f.format == format)
            return f;
    return std::nullopt;
}

std::optional<PixelFormat> pixelFormatOfSink(const char* name)
{
    for (const SinkFormat& f : sinkFormats)
        if (name && std::string_view(name) == f.name)
            return f.format;
    return std::nullopt;
}

} // namespace qon
