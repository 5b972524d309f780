#pragma once

#include "imaging/capture/ConfigReader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qon {

// The GenICam back end's keys: its [GenICam] section and the region offsets of [Device].
struct GenICamConfig {
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::string camera;    // device id; empty: the first camera found
    std::string address;   // IPv4 address of a GigE camera, opened without discovery
    std::optional<double> exposureUs;
    std::optional<double> gain;
    std::optional<double> frameRate;
    std::string externalTriggerSource = "Line0";

    // Reads the keys; problems go to the reader's error.
    static GenICamConfig read(ConfigReader& reader);
};

// True for a dotted IPv4 address such as 192.168.1.20.
bool isIpv4Address(const std::string& text);

} // namespace qon
