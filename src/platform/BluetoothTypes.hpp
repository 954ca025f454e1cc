#pragma once

#include <optional>
#include <string>

#include "platform/BluetoothUuid.hpp"

namespace corvane {

// Plain values that cross the Bluetooth central interface.

enum class BluetoothRadioState { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

enum class PeripheralConnectionState { disconnected, connecting, connected, disconnecting };

// The backend's name for a peripheral (a BlueZ device object path, a
// simulated phone's name). Stable for as long as the backend knows the device.
using PeripheralId = std::string;

// What went wrong, in words a user can read.
struct BluetoothError {
    std::string description;
};
using OptionalBluetoothError = std::optional<BluetoothError>;

// A GATT service or characteristic found on a connected peripheral. The
// handle is the backend's own reference (an object path); the logic only
// compares UUIDs and hands the value back.
struct GattService {
    std::string handle;
    BluetoothUuid uuid;
};

struct GattCharacteristic {
    std::string handle;
    BluetoothUuid uuid;
};

// The RSSI a radio reports when it has none for an advertisement.
inline constexpr int kRssiUnavailable = 127;

}  // namespace corvane
