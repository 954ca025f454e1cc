#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Json.hpp"

namespace corvane {

// A phone registered to the user's account, as the service lists it.
struct PairedMobileDevice {
    std::int64_t id = 0;
    std::string blePeripheralUUID;
    std::optional<std::string> platform;
    std::optional<std::string> deviceName;
    std::optional<std::string> customName;
    std::optional<std::string> deviceModel;
    std::optional<std::string> systemVersion;
    std::optional<std::string> appVersion;
    std::optional<std::int64_t> batteryLevel;  // percent
    std::optional<bool> isCharging;
    std::optional<std::int64_t> freeStorageBytes;
    std::optional<std::int64_t> totalStorageBytes;
    std::optional<std::string> statusUpdatedAt;  // the service's text, kept as is

    // None when the element lacks an integer "id" or a string
    // "ble_peripheral_uuid"; any other member of the wrong type is absent.
    static std::optional<PairedMobileDevice> fromJson(const json::Value& element);
    // The valid elements of a "mobile_devices" array, in order.
    static std::vector<PairedMobileDevice> listFromJson(const json::Value& array);

    // The name people see: the custom name, else the marketing name of an
    // iPhone model, else the device name, the model, the platform, or "?".
    // Empty texts count as absent throughout.
    std::string displayName() const;

    // "iPhone14,6" -> "iPhone SE (3.ª gen)"; none for an unknown identifier.
    static std::optional<std::string_view> marketingName(std::string_view modelIdentifier);

    friend bool operator==(const PairedMobileDevice&, const PairedMobileDevice&) = default;
};

}  // namespace corvane
