/*
 * Turns the text of INI values into checked numbers, strings and table indexes. Each method looks
 * its key up, treats an empty value like a missing one, and reports a bad one through fail(),
 * which keeps just the first code. After a failure the methods still return a harmless value, so a
 * caller can read on and must check error() before using what it read.
 */
#include "imaging/capture/ConfigReader.h"

#include "imaging/core/AsciiCase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qon {
std::int64_t ConfigReader::integer(std::string_view section, std::string_view key, std::int64_t min,
                                   std::int64_t max, std::optional<std::int64_t> fallback)
{
    const auto raw = ini_.value(section, key);
    if (!raw || raw->empty()) {
        if (fallback)
            return *fallback;
        fail(ErrorCode::InvalidValue);
        // Within the caller's range, so a narrowing cast of the result stays valid even after an
        // error.
        return min;
    }
    std::int64_t value = 0;
    const char* first = raw->data();
    const char* last = first + raw->size();
    // Digits only: from_chars would take a '-' ("-0" for 0).
    const bool digitFirst = *first >= '0' && *first <= '9';
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The test on ptr refuses trailing text such as "640px"; a number too large for 64 bits shows
    // up in ec.
    if (!digitFirst || ec != std::errc() || ptr != last || value < min || value > max) {
        fail(ErrorCode::InvalidValue);
        return min;
    }
    return value;
}

// "2.50" has two places, so the tolerance is 0.005: 2.504 matches and 2.506 does not.
bool Decimal::matches(double actual) const
{
    // Never finer than a double can tell apart at this size.
    const double tolerance = std::max(0.5 * std::pow(10.0, -places),
                                      16 * std::numeric_limits<double>::epsilon() * std::fabs(value));
    return std::fabs(actual - value) < tolerance;
}

namespace {

// Decimal places of a number's text that from_chars has read whole: the digits after the point,
// less the exponent.
int decimalPlaces(std::string_view text)
{
    const std::size_t exponentAt = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponentAt);
    const std::size_t point = mantissa.find('.');
    // "25e-1" has no point, so it starts at 0 places; subtracting the exponent -1 gives 1.
    // "2.50e1" gives 2 - 1 = 1.
    long places = point == std::string_view::npos ? 0 : static_cast<long>(mantissa.size() - point - 1);
    if (exponentAt != std::string_view::npos) {
        long exponent = 0;
        std::string_view digits = text.substr(exponentAt + 1);
        // from_chars reads a minus sign but not a plus.
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (ec != std::errc())
            exponent = !digits.empty() && digits.front() == '-' ? -1000 : 1000; // beyond any precision that matters
        places -= exponent;
    }
    // A positive exponent can take the count below zero: "25e3" gives -3, which becomes 0.
    return static_cast<int>(std::clamp(places, 0L, 400L));
}

} // namespace

std::optional<Decimal> ConfigReader::optionalDecimal(std::string_view section, std::string_view key, double min,
                                                     double max)
{
    const auto raw = ini_.value(section, key);
    if (!raw || raw->empty())
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
    // from_chars also accepts "inf" and "nan", and a NaN would pass both range comparisons, hence
    // the isfinite test.
    if (ec != std::errc() || ptr != raw->data() + raw->size() || !std::isfinite(value) || value < min
        || value > max) {
        fail(ErrorCode::InvalidValue);
        return std::nullopt;
    }
    return Decimal{value, decimalPlaces(*raw)};
}

std::string ConfigReader::text(std::string_view section, std::string_view key, std::optional<std::string> fallback)
{
    auto raw = ini_.value(section, key);
    if (raw && !raw->empty())
        return *raw;
    if (fallback)
        return *fallback;
    // The empty string returned next is told from a real value by error() alone.
    fail(ErrorCode::InvalidValue);
    return {};
}

std::size_t ConfigReader::entry(std::string_view section, std::string_view key, std::span<const char* const> names,
                               std::size_t fallback)
{
    const auto raw = ini_.value(section, key);
    if (!raw || raw->empty())
        return fallback;
    // The first match wins if two names differ only in case.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoringAsciiCase(*raw, names[i]))
            return i;
    }
    fail(ErrorCode::InvalidValue);
    return fallback;
}

} // namespace qon
