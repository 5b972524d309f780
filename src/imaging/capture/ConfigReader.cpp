#include "imaging/capture/ConfigReader.h"
#include "imaging/capture/AsciiCase.h"

#include <charconv>
#include <cmath>

namespace qon {
std::int64_t ConfigReader::integer(std::string_view section, std::string_view key, std::int64_t min,
                                   std::int64_t max, std::optional<std::int64_t> fallback)
{
    const auto raw = ini_.value(section, key);
    if (!raw || raw->empty()) {
        if (fallback)
            return *fallback;
        fail(ErrorCode::InvalidValue);
        return min;
    }
    std::int64_t value = 0;
    const char* first = raw->data();
    const char* last = first + raw->size();
    // A leading '+' is allowed, but only before a digit: "+-5" is no number.
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || value < min || value > max) {
        fail(ErrorCode::InvalidValue);
        return min;
    }
    return value;
}

std::optional<double> ConfigReader::optionalNumber(std::string_view section, std::string_view key, double min,
                                                   double max)
{
    const auto raw = ini_.value(section, key);
    if (!raw || raw->empty())
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
    if (ec != std::errc() || ptr != raw->data() + raw->size() || !std::isfinite(value) || value < min
        || value > max) {
        fail(ErrorCode::InvalidValue);
        return std::nullopt;
    }
    return value;
}

std::string ConfigReader::text(std::string_view section, std::string_view key, std::optional<std::string> fallback)
{
    auto raw = ini_.value(section, key);
    if (raw && !raw->empty())
        return *raw;
    if (fallback)
        return *fallback;
    fail(ErrorCode::InvalidValue);
    return {};
}

int ConfigReader::choice(std::string_view section, std::string_view key,
                         std::initializer_list<std::string_view> choices)
{
    const std::string raw = text(section, key);
    int index = 0;
    for (std::string_view c : choices) {
        if (equalsIgnoringAsciiCase(raw, c))
            return index;
        ++index;
    }
    fail(ErrorCode::InvalidValue);
    return 0;
}

} // namespace qon
