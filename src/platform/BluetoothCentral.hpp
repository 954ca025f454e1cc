#pragma once

#include <vector>

#include "platform/BluetoothCentralDelegate.hpp"
#include "platform/BluetoothTypes.hpp"

namespace corvane {

// A Bluetooth LE central: scans for advertisements of given services,
// connects to a peripheral and walks its GATT services. Operations return at
// once; their outcomes reach the delegate later, on the main run loop.
// Called from the main run loop only. Failures arrive as delegate calls with
// an error, never as exceptions.
class BluetoothCentral {
public:
    virtual ~BluetoothCentral() = default;

    // One delegate at a time; nullptr detaches. Setting a delegate makes the
    // central report its radio state to it soon after.
    virtual void setDelegate(BluetoothCentralDelegate* delegate) = 0;
    virtual BluetoothRadioState state() const = 0;

    // Replaces any running scan. With `allowDuplicates` every advertisement
    // is reported, not only the first of each peripheral.
    virtual void scanForPeripherals(const std::vector<BluetoothUuid>& services,
                                    bool allowDuplicates) = 0;
    virtual void stopScan() = 0;

    virtual void connect(const PeripheralId& peripheral) = 0;
    virtual void cancelConnection(const PeripheralId& peripheral) = 0;
    virtual PeripheralConnectionState connectionState(const PeripheralId& peripheral) const = 0;

    virtual void discoverServices(const PeripheralId& peripheral,
                                  const std::vector<BluetoothUuid>& services) = 0;
    virtual void discoverCharacteristics(const PeripheralId& peripheral,
                                         const GattService& service,
                                         const std::vector<BluetoothUuid>& characteristics) = 0;
    virtual void setNotifyValue(const PeripheralId& peripheral,
                                const GattCharacteristic& characteristic, bool enabled) = 0;
};

}  // namespace corvane
