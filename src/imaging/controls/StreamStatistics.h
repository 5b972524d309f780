#pragma once

#include <cstdint>
#include <optional>

namespace qon {

// Counts since the device was opened, as far as the back end knows them; a count it cannot
// know is empty. The window turns two readings a second apart into rates.
struct StreamStatistics {
    std::optional<std::uint64_t> delivered;  // frames the device completed and delivered
    std::optional<std::uint64_t> dropped;    // frames lost as incomplete or damaged
    std::optional<std::uint64_t> neverShown; // frames the device sent that no grab returned
};

// The capture control's side, as the main window sees it. Cheap: never waits on the device.
class IQonStreamStatistics {
public:
    virtual ~IQonStreamStatistics() = default;

    // Those of the open device; empty (std::nullopt) when none is open.
    virtual std::optional<StreamStatistics> GetStreamStatistics() = 0;
};

} // namespace qon
