#pragma once

#include <string_view>

namespace corvane {

// The ten in-process notification names, byte for byte.
namespace notification {
inline constexpr std::string_view proximityChanged = "corvaneProximityChanged";
inline constexpr std::string_view rssiUpdated = "corvaneRSSIUpdated";
inline constexpr std::string_view peripheralLost = "corvanePeripheralLost";
inline constexpr std::string_view bluetoothStateChanged = "corvaneBluetoothStateChanged";
inline constexpr std::string_view peripheralUUIDChanged = "corvanePeripheralUUIDChanged";
inline constexpr std::string_view authCheckCompleted = "corvaneAuthCheckCompleted";
inline constexpr std::string_view requireUnlockConfirmationChanged =
    "corvaneRequireUnlockConfirmationChanged";
inline constexpr std::string_view supervisionConfigChanged = "corvaneSupervisionConfigChanged";
inline constexpr std::string_view lidStateChanged = "corvaneLidStateChanged";
inline constexpr std::string_view powerStateChanged = "corvanePowerStateChanged";
}  // namespace notification

// Payload keys, byte for byte.
namespace payload {
inline constexpr std::string_view state = "state";                      // ProximityState
inline constexpr std::string_view rssi = "rssi";                        // double, smoothed dBm
inline constexpr std::string_view rawRssi = "rawRssi";                  // double, as received
inline constexpr std::string_view peripheralUUID = "peripheralUUID";    // string
inline constexpr std::string_view poweredOn = "poweredOn";              // bool
inline constexpr std::string_view authenticated = "authenticated";      // bool
inline constexpr std::string_view reason = "reason";                    // string
inline constexpr std::string_view require = "require";                  // bool
inline constexpr std::string_view enabled = "enabled";                  // bool
inline constexpr std::string_view requirePassword = "requirePassword";  // bool
inline constexpr std::string_view closed = "closed";                    // bool
inline constexpr std::string_view charging = "charging";                // bool
}  // namespace payload

}  // namespace corvane
