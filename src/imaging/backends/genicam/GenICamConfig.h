#pragma once

#include "imaging/capture/ConfigReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qon {

// The GenICam back end's keys: its [GenICam] section and the region offsets of [Device].
struct GenICamConfig {
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::string camera;    // device id; empty: the first camera found
    std::string address;   // IPv4 address of a GigE camera (dotted, without leading zeros), opened without discovery
    // The camera settings' keys (CaptureBackend::configurationKey), those the section gives.
    std::optional<Decimal> exposureUs;
    std::optional<Decimal> gain;
    std::optional<Decimal> frameRate;
    std::optional<Decimal> blackLevel;
    std::optional<Decimal> gamma;
    std::optional<Decimal> balanceRatioRed;
    std::optional<Decimal> balanceRatioGreen;
    std::optional<Decimal> balanceRatioBlue;
    std::optional<std::size_t> exposureAuto;     // index into autoModeNames
    std::optional<std::size_t> gainAuto;         // likewise
    std::optional<std::size_t> balanceWhiteAuto; // likewise
    std::optional<std::size_t> frameRateEnable;  // index into switchNames
    std::string externalTriggerSource = "Line0";

    // Reads the keys; problems go to the reader's error.
    static GenICamConfig read(ConfigReader& reader);
};

// The address a GigE camera can have, written as dotted IPv4 text such as 192.168.1.20 (leading
// zeros allowed and dropped); nullopt for other text and for addresses that cannot be one
// camera's: 0.x.x.x (0.0.0.0 included), multicast (224.0.0.0/4), reserved (240.0.0.0/4) and
// broadcast 255.255.255.255.
std::optional<std::string> cameraAddress(const std::string& text);

} // namespace qon
