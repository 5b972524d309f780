#pragma once

#include "imaging/core/Acquisition.h"

#include <chrono>
#include <string>

namespace qon {

// The camera as "Maker Model", either alone where the other is unknown; empty when both are.
std::string makerAndModel(const Acquisition& acquisition);

// 2024-05-01T12:34:56.789+09:00: local time with milliseconds and its offset from UTC.
std::string isoTime(std::chrono::system_clock::time_point at);

} // namespace qon
