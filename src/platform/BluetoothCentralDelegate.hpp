#pragma once

#include <optional>
#include <vector>

#include "platform/BluetoothTypes.hpp"
#include "support/Bytes.hpp"

namespace corvane {

// Receives everything a Bluetooth central reports. Every call arrives on the
// main run loop, never inside the central operation that caused it.
class BluetoothCentralDelegate {
public:
    virtual ~BluetoothCentralDelegate() = default;

    // Every radio state update, also when the value repeats; one arrives
    // soon after the delegate is set.
    virtual void centralDidUpdateState(BluetoothRadioState state) = 0;
    // One advertisement of a scanned peripheral; `rssi` is the radio's latest
    // reading of it (a radio that reports only changed readings repeats the
    // last one), kRssiUnavailable when it has none.
    virtual void centralDidDiscover(const PeripheralId& peripheral, int rssi) = 0;
    // The radio has stopped tracking a peripheral it reported before (it went
    // unheard long enough to be forgotten): a sign that it is out of range.
    virtual void centralDidLosePeripheral(const PeripheralId& peripheral) = 0;

    virtual void centralDidConnect(const PeripheralId& peripheral) = 0;
    virtual void centralDidFailToConnect(const PeripheralId& peripheral,
                                         const OptionalBluetoothError& error) = 0;
    virtual void centralDidDisconnect(const PeripheralId& peripheral,
                                      const OptionalBluetoothError& error) = 0;

    virtual void peripheralDidDiscoverServices(const PeripheralId& peripheral,
                                               const std::vector<GattService>& services,
                                               const OptionalBluetoothError& error) = 0;
    virtual void peripheralDidDiscoverCharacteristics(
        const PeripheralId& peripheral, const GattService& service,
        const std::vector<GattCharacteristic>& characteristics,
        const OptionalBluetoothError& error) = 0;
    virtual void peripheralDidUpdateNotificationState(const PeripheralId& peripheral,
                                                      const GattCharacteristic& characteristic,
                                                      const OptionalBluetoothError& error) = 0;
    // A notified (or read) value; none when the peripheral sent no value.
    virtual void peripheralDidUpdateValue(const PeripheralId& peripheral,
                                          const GattCharacteristic& characteristic,
                                          const std::optional<Bytes>& value,
                                          const OptionalBluetoothError& error) = 0;
};

}  // namespace corvane
