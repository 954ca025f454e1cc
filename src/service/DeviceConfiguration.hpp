#pragma once

#include <optional>
#include <string>

#include "support/Json.hpp"

namespace corvane {

// What one configuration reply says about this computer's device record.
// Every member is absent when the reply leaves it out or gives it another
// type; the defaults for absent members are the business of whoever reads
// them. The "_at" stamps are opaque text, compared only for equality.
struct DeviceConfiguration {
    std::optional<double> lockThreshold;
    std::optional<double> unlockThreshold;
    std::optional<std::string> peripheralUUID;
    std::optional<std::string> sharedSecret;
    std::optional<std::string> lockRequestedAt;
    std::optional<std::string> captureRequestedAt;
    std::optional<std::string> unlockRequestedAt;
    std::optional<std::string> supervisionRequestedAt;
    std::optional<std::string> thresholdsUpdatedAt;
    std::optional<bool> requireUnlockConfirmation;
    std::optional<bool> supervisionEnabled;
    std::optional<bool> requirePasswordForSupervision;
    std::optional<std::string> pendingUnlockConfirmation;
    std::optional<bool> supervisionRequestedEnabled;
    std::optional<std::string> pendingSupervisionConfirmation;

    friend bool operator==(const DeviceConfiguration&, const DeviceConfiguration&) = default;
};

// Reads the reply's "config" object. Anything that is not an object gives a
// configuration with every member absent. Never throws.
DeviceConfiguration parseDeviceConfiguration(const json::Value& config);

}  // namespace corvane
