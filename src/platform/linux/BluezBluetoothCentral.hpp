#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/BluetoothCentral.hpp"
#include "platform/linux/DBusClient.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/ServiceOwner.hpp"

namespace sdbus {
class IProxy;
class Message;
class Variant;
}  // namespace sdbus

namespace corvane {

// The Bluetooth central on BlueZ, over the system D-Bus (sdbus-c++).
//
// All D-Bus traffic happens on the system bus worker's thread, shared with
// the other system bus backends: operations called on the main loop are
// queued to it, and everything it learns (radio state, RSSI changes,
// connection and GATT outcomes) is posted back to the main loop, so the
// delegate only ever runs there. Scanning is Adapter1 discovery with a
// filter on the target's service UUIDs (LE only, with duplicate reports).
// BlueZ signals a property only when its value changes, so an advertisement
// shows as a change of any property an advertisement carries (RSSI,
// manufacturer or service data, TX power, UUIDs) and is reported with the
// last RSSI BlueZ gave; a device object that BlueZ removes is a peripheral it
// stopped hearing, reported as lost. Without the system bus, bluetoothd
// or an adapter the radio reads as powered off, and the backend picks each of
// them up as soon as it appears (the worker looks for the bus again every
// second, also after it went away, and the discovery filter is set again on
// every new connection).
class BluezBluetoothCentral final : public BluetoothCentral, private DBusClient::Listener {
public:
    explicit BluezBluetoothCentral(DBusWorker& systemBus);
    ~BluezBluetoothCentral() override;
    BluezBluetoothCentral(const BluezBluetoothCentral&) = delete;
    BluezBluetoothCentral& operator=(const BluezBluetoothCentral&) = delete;

    void setDelegate(BluetoothCentralDelegate* delegate) override;
    BluetoothRadioState state() const override { return state_; }
    void scanForPeripherals(const std::vector<BluetoothUuid>& services,
                            bool allowDuplicates) override;
    void stopScan() override;
    void connect(const PeripheralId& peripheral) override;
    void cancelConnection(const PeripheralId& peripheral) override;
    PeripheralConnectionState connectionState(const PeripheralId& peripheral) const override;
    void discoverServices(const PeripheralId& peripheral,
                          const std::vector<BluetoothUuid>& services) override;
    void discoverCharacteristics(const PeripheralId& peripheral, const GattService& service,
                                 const std::vector<BluetoothUuid>& characteristics) override;
    void setNotifyValue(const PeripheralId& peripheral, const GattCharacteristic& characteristic,
                        bool enabled) override;

private:
    // --- main loop side ---
    void toMain(std::function<void(BluezBluetoothCentral&)> work);
    void applyRadioState(BluetoothRadioState state);
    void markDisconnected(const PeripheralId& peripheral, const OptionalBluetoothError& error);

    BluetoothCentralDelegate* delegate_ = nullptr;
    BluetoothRadioState state_ = BluetoothRadioState::unknown;
    std::map<PeripheralId, PeripheralConnectionState> connections_;

    // --- D-Bus thread side ---
    struct Device {
        std::vector<BluetoothUuid> uuids;
        bool servicesResolved = false;
        int rssi = kRssiUnavailable;  // BlueZ repeats no reading, so the last one stands
        bool reported = false;        // the delegate has heard of it, so its removal is news
    };
    struct GattObject {
        BluetoothUuid uuid;
        std::string parent;  // the device of a service, the service of a characteristic
    };

    void busConnected() override;
    void busUnavailable(const std::string& reason, bool lost) override;
    void stopDiscovering();
    void loadManagedObjects();
    void onSignal(sdbus::Message& message);
    void onOwnerChanged();
    void forgetEverything();
    static Device deviceFrom(const std::map<std::string, sdbus::Variant>& properties);
    void removeDevice(const std::string& path);
    void addInterfaces(const std::string& path, sdbus::Message& message);
    void changeProperties(const std::string& path, sdbus::Message& message);
    void reportRadio();
    void applyDiscovery();
    void reportAdvertisement(const std::string& device, int rssi);
    void reportServices(const std::string& device);
    sdbus::IProxy& proxy(const std::string& path);
    std::string deviceOfCharacteristic(const std::string& characteristic) const;

    ServiceOwner bluez_{"org.bluez"};
    std::string adapter_;
    bool adapterPowered_ = false;
    bool bluezMissingLogged_ = false;
    std::vector<BluetoothUuid> wantedScan_;
    bool scanWanted_ = false;
    bool duplicates_ = true;
    bool discovering_ = false;
    std::map<std::string, Device> devices_;
    std::map<std::string, GattObject> services_;
    std::map<std::string, GattObject> characteristics_;
    std::map<std::string, std::vector<BluetoothUuid>> pendingServiceDiscovery_;
    std::set<std::string> notifying_;

    // Last: it detaches before the state above goes.
    DBusClient bus_;
};

}  // namespace corvane
