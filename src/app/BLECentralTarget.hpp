/*
 * Adapts the configuration sync's proximity-target calls to the Bluetooth central service, each
 * one forwarding to one or two calls on the central.
 */
#pragma once

#include "proximity/BLECentralService.hpp"
#include "service/ProximityTarget.hpp"

namespace corvane {

// The Bluetooth central service as the configuration sync sees it.
class BLECentralTarget final : public ProximityTarget {
public:
    explicit BLECentralTarget(BLECentralService& central) : central_(central) {}

    void setSharedSecret(std::optional<std::string> secretHex) override {
        central_.setAuthSharedSecretHex(std::move(secretHex));
    }
    void configureTarget(std::optional<std::string> peripheralUUID, double lockThreshold,
                         double unlockThreshold) override {
        // An absent UUID stays absent. Otherwise the view points into the caller's string, which
        // lives until configure returns.
        std::optional<std::string_view> uuid;
        if (peripheralUUID) uuid = *peripheralUUID;
        central_.configure(uuid, lockThreshold, unlockThreshold);
    }
    void setThresholds(double lockThreshold, double unlockThreshold) override {
        // The two thresholds are set by separate calls, lock first and then unlock.
        central_.setLockThreshold(lockThreshold);
        central_.setUnlockThreshold(unlockThreshold);
    }
    void stopScanning() override { central_.stopScanning(); }
    void resumeScanning() override { central_.resumeScanning(); }

private:
    BLECentralService& central_;
};

}  // namespace corvane
