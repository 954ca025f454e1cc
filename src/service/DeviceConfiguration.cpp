#include "service/DeviceConfiguration.hpp"

namespace corvane {

DeviceConfiguration parseDeviceConfiguration(const json::Value& config) {
    if (!config.is_object()) return {};
    return DeviceConfiguration{
        .lockThreshold = json::numberMember(config, "rssi_lock_threshold"),
        .unlockThreshold = json::numberMember(config, "rssi_unlock_threshold"),
        .peripheralUUID = json::stringMember(config, "paired_ble_peripheral_uuid"),
        .sharedSecret = json::stringMember(config, "shared_secret"),
        .lockRequestedAt = json::stringMember(config, "lock_requested_at"),
        .captureRequestedAt = json::stringMember(config, "capture_requested_at"),
        .unlockRequestedAt = json::stringMember(config, "unlock_requested_at"),
        .supervisionRequestedAt = json::stringMember(config, "supervision_requested_at"),
        .thresholdsUpdatedAt = json::stringMember(config, "thresholds_updated_at"),
        .requireUnlockConfirmation = json::boolMember(config, "require_unlock_confirmation"),
        .supervisionEnabled = json::boolMember(config, "supervision_enabled"),
        .requirePasswordForSupervision =
            json::boolMember(config, "require_password_for_supervision"),
        .pendingUnlockConfirmation = json::stringMember(config, "pending_unlock_confirmation"),
        .supervisionRequestedEnabled = json::boolMember(config, "supervision_requested_enabled"),
        .pendingSupervisionConfirmation =
            json::stringMember(config, "pending_supervision_confirmation"),
    };
}

}  // namespace corvane
