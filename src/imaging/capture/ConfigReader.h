#pragma once

#include "imaging/controls/ErrorCodes.h"
#include "imaging/capture/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qon {

// A number as the configuration writes it: its value and how many decimal places it gives
// ("2.50": 2, "25e-1": 1, "2500": 0), which is the precision a device must take it to.
struct Decimal {
    double value = 0;
    int places = 0;

    // True when `actual` is this number to its written precision (within half a unit of its
    // last place).
    bool matches(double actual) const;
};

// Reads typed values from an IniFile. The first missing or invalid value is remembered, so a
// back end reads all its keys and then checks error() once.
class ConfigReader {
public:
    explicit ConfigReader(const IniFile& ini) : ini_(ini) {}

    // An integer in [min, max]; a missing key gives `fallback`, or an error when there is none.
    std::int64_t integer(std::string_view section, std::string_view key, std::int64_t min, std::int64_t max,
                         std::optional<std::int64_t> fallback = std::nullopt);
    // Optional decimal number in [min, max]: nullopt when the key is missing or empty.
    std::optional<Decimal> optionalDecimal(std::string_view section, std::string_view key, double min, double max);
    // Text; a missing or empty key gives `fallback`, or an error when there is none.
    std::string text(std::string_view section, std::string_view key,
                     std::optional<std::string> fallback = std::nullopt);

    // The index of the entry of `names` that the key gives (ASCII case ignored); a missing or
    // empty key gives `fallback`; anything else is an error.
    std::size_t entry(std::string_view section, std::string_view key, std::span<const char* const> names,
                      std::size_t fallback);

    ErrorCode error() const { return error_; }
    void fail(ErrorCode code)
    {
        if (error_ == ErrorCode::None)
            error_ = code;
    }

private:
    const IniFile& ini_;
    ErrorCode error_ = ErrorCode::None;
};

} // namespace qon
