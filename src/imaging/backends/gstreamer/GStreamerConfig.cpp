/*
 * Reads the [GStreamer] settings into a GStreamerConfig and checks frame rates. Bad settings go to
 * the reader's error and reading goes on, so a config comes back even after a failure.
 */
#include "imaging/backends/gstreamer/GStreamerConfig.h"

#include <charconv>

namespace qon {
namespace {

constexpr std::int32_t maxFrameRateTerm = 1000000;

std::optional<std::int32_t> frameRateTerm(std::string_view text)
{
    std::int32_t value = 0;
    const char* const end = text.data() + text.size();
    // from_chars takes a leading '-' but no '+'; both are refused here.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    // Parsing stops at the first non-digit, so "30 " leaves next short of end and is refused; a
    // number too large for 32 bits sets ec.
    const auto [next, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || next != end || value < 1 || value > maxFrameRateTerm)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<FrameRate> parseFrameRate(std::string_view text)
{
    const std::size_t slash = text.find('/');
    // Without a slash, substr takes the whole text, so "30" becomes 30/1. The fraction isn't
    // reduced: 60/2 stays 60/2 and compares unequal to 30/1.
    const auto numerator = frameRateTerm(text.substr(0, slash));
    if (!numerator)
        return std::nullopt;
    if (slash == std::string_view::npos)
        return FrameRate{*numerator, 1};
    const auto denominator = frameRateTerm(text.substr(slash + 1));
    if (!denominator)
        return std::nullopt;
    return FrameRate{*numerator, *denominator};
}

GStreamerConfig GStreamerConfig::read(ConfigReader& reader)
{
    GStreamerConfig config;
    config.device = reader.text("GStreamer", "Device", std::string());
    config.pipeline = reader.text("GStreamer", "Pipeline", std::string());
    // Both would leave it to chance which one is opened.
    if (!config.device.empty() && !config.pipeline.empty())
        reader.fail(ErrorCode::InvalidValue);
    const std::string rate = reader.text("GStreamer", "FrameRate", std::string());
    // An empty rate is no error: frameRate stays nullopt.
    if (!rate.empty()) {
        config.frameRate = parseFrameRate(rate);
        if (!config.frameRate)
            reader.fail(ErrorCode::InvalidValue);
    }
    return config;
}

} // namespace qon
