#include "platform/linux/BluezBluetoothCentral.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <array>

#include "support/Log.hpp"

namespace corvane {

namespace {

constexpr const char* kBluez = "org.bluez";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kGattService = "org.bluez.GattService1";
constexpr const char* kGattCharacteristic = "org.bluez.GattCharacteristic1";

using PropertyMap = std::map<std::string, sdbus::Variant>;
using InterfaceMap = std::map<std::string, PropertyMap>;

template <typename T>
std::optional<T> property(const PropertyMap& properties, const char* name) {
    const auto found = properties.find(name);
    if (found == properties.end() || !found->second.containsValueOfType<T>()) return std::nullopt;
    return found->second.get<T>();
}

std::vector<BluetoothUuid> parseUuids(const std::vector<std::string>& texts) {
    std::vector<BluetoothUuid> uuids;
    for (const auto& text : texts) {
        if (auto uuid = BluetoothUuid::parse(text)) uuids.push_back(*uuid);
    }
    return uuids;
}

bool wanted(const std::vector<BluetoothUuid>& filter, const BluetoothUuid& uuid) {
    return filter.empty() || std::find(filter.begin(), filter.end(), uuid) != filter.end();
}

// The Device1 properties an advertisement sets. With DuplicateData BlueZ
// signals the manufacturer and service data again for every advertisement,
// so a phone lying still whose RSSI repeats (and is not signalled) still
// shows up.
bool carriesAdvertisement(const PropertyMap& changed) {
    static constexpr std::array<const char*, 5> kAdvertised = {"RSSI", "ManufacturerData",
                                                               "ServiceData", "TxPower", "UUIDs"};
    return std::any_of(kAdvertised.begin(), kAdvertised.end(),
                       [&](const char* name) { return changed.count(name) != 0; });
}

BluetoothError errorOf(const sdbus::Error& error) {
    return BluetoothError{error.getMessage().empty() ? error.getName() : error.getMessage()};
}

}  // namespace

BluezBluetoothCentral::BluezBluetoothCentral(DBusWorker& systemBus)
    : bus_(systemBus, *this,
           {{"type='signal',sender='org.bluez'",
             [this](sdbus::Message& message) { onSignal(message); }},
            bluez_.watch([this] { onOwnerChanged(); })}) {
    bus_.attach();
}

BluezBluetoothCentral::~BluezBluetoothCentral() {
    bus_.detach([this] { stopDiscovering(); });
}

// --- main loop side ---------------------------------------------------------

void BluezBluetoothCentral::toMain(std::function<void(BluezBluetoothCentral&)> work) {
    bus_.toMain([this, work = std::move(work)] { work(*this); });
}

void BluezBluetoothCentral::setDelegate(BluetoothCentralDelegate* delegate) {
    delegate_ = delegate;
    if (delegate_ != nullptr) {
        toMain([](BluezBluetoothCentral& self) {
            if (self.delegate_ != nullptr) self.delegate_->centralDidUpdateState(self.state_);
        });
    }
}

void BluezBluetoothCentral::applyRadioState(BluetoothRadioState state) {
    state_ = state;
    if (delegate_ != nullptr) delegate_->centralDidUpdateState(state);
}

void BluezBluetoothCentral::markDisconnected(const PeripheralId& peripheral,
                                             const OptionalBluetoothError& error) {
    auto found = connections_.find(peripheral);
    if (found == connections_.end() || found->second == PeripheralConnectionState::disconnected) {
        return;
    }
    found->second = PeripheralConnectionState::disconnected;
    if (delegate_ != nullptr) delegate_->centralDidDisconnect(peripheral, error);
}

void BluezBluetoothCentral::scanForPeripherals(const std::vector<BluetoothUuid>& services,
                                               bool allowDuplicates) {
    bus_.toBus([this, services, allowDuplicates] {
        wantedScan_ = services;
        duplicates_ = allowDuplicates;
        scanWanted_ = true;
        applyDiscovery();
    });
}

void BluezBluetoothCentral::stopScan() {
    bus_.toBus([this] {
        scanWanted_ = false;
        applyDiscovery();
    });
}

PeripheralConnectionState BluezBluetoothCentral::connectionState(
    const PeripheralId& peripheral) const {
    const auto found = connections_.find(peripheral);
    return found == connections_.end() ? PeripheralConnectionState::disconnected : found->second;
}

void BluezBluetoothCentral::connect(const PeripheralId& peripheral) {
    connections_[peripheral] = PeripheralConnectionState::connecting;
    bus_.toBus([this, peripheral] {
        try {
            proxy(peripheral)
                .callMethodAsync("Connect")
                .onInterface(kDevice)
                .uponReplyInvoke([this, peripheral](const sdbus::Error* error) {
                    OptionalBluetoothError failure;
                    if (error != nullptr) failure = errorOf(*error);
                    toMain([peripheral, failure](BluezBluetoothCentral& self) {
                        auto& state = self.connections_[peripheral];
                        if (state != PeripheralConnectionState::connecting) return;
                        state = failure ? PeripheralConnectionState::disconnected
                                        : PeripheralConnectionState::connected;
                        if (self.delegate_ == nullptr) return;
                        if (failure) {
                            self.delegate_->centralDidFailToConnect(peripheral, failure);
                        } else {
                            self.delegate_->centralDidConnect(peripheral);
                        }
                    });
                });
        } catch (const sdbus::Error& error) {
            toMain([peripheral, failure = errorOf(error)](BluezBluetoothCentral& self) {
                self.connections_[peripheral] = PeripheralConnectionState::disconnected;
                if (self.delegate_ != nullptr) self.delegate_->centralDidFailToConnect(peripheral, failure);
            });
        }
    });
}

void BluezBluetoothCentral::cancelConnection(const PeripheralId& peripheral) {
    auto found = connections_.find(peripheral);
    if (found == connections_.end() || found->second == PeripheralConnectionState::disconnected) {
        return;
    }
    found->second = PeripheralConnectionState::disconnecting;
    bus_.toBus([this, peripheral] {
        pendingServiceDiscovery_.erase(peripheral);
        try {
            proxy(peripheral)
                .callMethodAsync("Disconnect")
                .onInterface(kDevice)
                .uponReplyInvoke([this, peripheral](const sdbus::Error* error) {
                    if (error != nullptr) {
                        logLine("BluezBluetoothCentral: Disconnect falló -- " + error->getMessage());
                    }
                    toMain([peripheral](BluezBluetoothCentral& self) {
                        self.markDisconnected(peripheral, std::nullopt);
                    });
                });
        } catch (const sdbus::Error& error) {
            logLine("BluezBluetoothCentral: Disconnect falló -- " + error.getMessage());
            toMain([peripheral](BluezBluetoothCentral& self) {
                self.markDisconnected(peripheral, std::nullopt);
            });
        }
    });
}

void BluezBluetoothCentral::discoverServices(const PeripheralId& peripheral,
                                             const std::vector<BluetoothUuid>& services) {
    bus_.toBus([this, peripheral, services] {
        pendingServiceDiscovery_[peripheral] = services;
        // BlueZ resolves the services by itself once connected; until it says
        // so, the answer waits.
        const auto device = devices_.find(peripheral);
        if (device != devices_.end() && device->second.servicesResolved) reportServices(peripheral);
    });
}

void BluezBluetoothCentral::discoverCharacteristics(
    const PeripheralId& peripheral, const GattService& service,
    const std::vector<BluetoothUuid>& characteristics) {
    bus_.toBus([this, peripheral, service, characteristics] {
        std::vector<GattCharacteristic> found;
        for (const auto& [path, object] : characteristics_) {
            if (object.parent == service.handle && wanted(characteristics, object.uuid)) {
                found.push_back(GattCharacteristic{path, object.uuid});
            }
        }
        toMain([peripheral, service, found](BluezBluetoothCentral& self) {
            if (self.delegate_ == nullptr) return;
            self.delegate_->peripheralDidDiscoverCharacteristics(peripheral, service, found,
                                                                 std::nullopt);
        });
    });
}

void BluezBluetoothCentral::setNotifyValue(const PeripheralId& peripheral,
                                           const GattCharacteristic& characteristic, bool enabled) {
    bus_.toBus([this, peripheral, characteristic, enabled] {
        if (enabled) {
            notifying_.insert(characteristic.handle);
        } else {
            notifying_.erase(characteristic.handle);
        }
        auto report = [this, peripheral, characteristic](const sdbus::Error* error) {
            OptionalBluetoothError failure;
            if (error != nullptr) failure = errorOf(*error);
            toMain([peripheral, characteristic, failure](BluezBluetoothCentral& self) {
                if (self.delegate_ == nullptr) return;
                self.delegate_->peripheralDidUpdateNotificationState(peripheral, characteristic,
                                                                     failure);
            });
        };
        try {
            proxy(characteristic.handle)
                .callMethodAsync(enabled ? "StartNotify" : "StopNotify")
                .onInterface(kGattCharacteristic)
                .uponReplyInvoke(report);
        } catch (const sdbus::Error& error) {
            report(&error);
        }
    });
}

// --- D-Bus thread -----------------------------------------------------------

void BluezBluetoothCentral::busConnected() { loadManagedObjects(); }

void BluezBluetoothCentral::busUnavailable(const std::string& reason, bool lost) {
    if (lost) {
        // Everything known about BlueZ went with the connection.
        logLine("BluezBluetoothCentral: se perdió la conexión con el bus del sistema; la radio se "
                "considera apagada -- " + reason);
        forgetEverything();
        bluez_.forget();
        bluezMissingLogged_ = false;
    } else {
        logLine("BluezBluetoothCentral: sin bus del sistema; la radio se considera apagada -- " +
                reason);
    }
    reportRadio();
}

void BluezBluetoothCentral::stopDiscovering() {
    if (!bus_.connected() || !discovering_) return;
    scanWanted_ = false;
    applyDiscovery();
}

sdbus::IProxy& BluezBluetoothCentral::proxy(const std::string& path) { return bus_.proxy(kBluez, path); }

void BluezBluetoothCentral::loadManagedObjects() {
    std::map<sdbus::ObjectPath, InterfaceMap> objects;
    try {
        // Read by the well-known name even while it has no owner, so that a
        // bluetoothd started on demand still comes; its arrival is a change
        // of owner, which loads everything again.
        bluez_.refresh(bus_);
        proxy("/").callMethod("GetManagedObjects").onInterface(kObjectManager).storeResultsTo(objects);
    } catch (const sdbus::Error& error) {
        if (!bluezMissingLogged_) {
            bluezMissingLogged_ = true;
            logLine("BluezBluetoothCentral: bluetoothd no está disponible; la radio se considera "
                    "apagada hasta que aparezca -- " + error.getMessage());
        }
        reportRadio();
        return;
    }
    for (const auto& [path, interfaces] : objects) {
        for (const auto& [name, properties] : interfaces) {
            if (name == kAdapter && adapter_.empty()) {
                adapter_ = path;
                adapterPowered_ = property<bool>(properties, "Powered").value_or(false);
                logLine("BluezBluetoothCentral: adaptador Bluetooth -- " + adapter_);
            } else if (name == kDevice) {
                devices_[path] = deviceFrom(properties);
            } else if (name == kGattService || name == kGattCharacteristic) {
                const auto uuid = BluetoothUuid::parse(property<std::string>(properties, "UUID").value_or(""));
                const auto parent = property<sdbus::ObjectPath>(
                    properties, name == kGattService ? "Device" : "Service");
                if (!uuid || !parent) continue;
                (name == kGattService ? services_ : characteristics_)[path] = GattObject{*uuid, *parent};
            }
        }
    }
    if (adapter_.empty() && !bluezMissingLogged_) {
        bluezMissingLogged_ = true;
        logLine("BluezBluetoothCentral: no hay adaptador Bluetooth; la radio se considera apagada "
                "hasta que aparezca");
    }
    reportRadio();
    applyDiscovery();
}

void BluezBluetoothCentral::reportRadio() {
    const auto state = !adapter_.empty() && adapterPowered_ ? BluetoothRadioState::poweredOn
                                                            : BluetoothRadioState::poweredOff;
    toMain([state](BluezBluetoothCentral& self) { self.applyRadioState(state); });
}

void BluezBluetoothCentral::applyDiscovery() {
    if (adapter_.empty()) return;
    try {
        if (discovering_) {
            discovering_ = false;
            proxy(adapter_).callMethod("StopDiscovery").onInterface(kAdapter);
        }
        if (!scanWanted_ || !adapterPowered_) return;
        std::vector<std::string> uuids;
        for (const auto& uuid : wantedScan_) {
            std::string text = uuid.fullString();
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            uuids.push_back(std::move(text));
        }
        // BlueZ drops repeated reports unless DuplicateData is given, so it
        // always is, with the value asked for.
        PropertyMap filter{{"UUIDs", sdbus::Variant(uuids)},
                           {"Transport", sdbus::Variant(std::string("le"))},
                           {"DuplicateData", sdbus::Variant(duplicates_)}};
        proxy(adapter_).callMethod("SetDiscoveryFilter").onInterface(kAdapter).withArguments(filter);
        proxy(adapter_).callMethod("StartDiscovery").onInterface(kAdapter);
        discovering_ = true;
    } catch (const sdbus::Error& error) {
        logLine("BluezBluetoothCentral: no se pudo cambiar la búsqueda -- " + error.getMessage());
    }
}

void BluezBluetoothCentral::onOwnerChanged() {
    forgetEverything();
    if (!bluez_.present()) {
        logLine("BluezBluetoothCentral: bluetoothd ha salido del bus; la radio se considera apagada");
        reportRadio();
    } else {
        loadManagedObjects();
    }
}

void BluezBluetoothCentral::forgetEverything() {
    bus_.dropProxies();
    adapter_.clear();
    adapterPowered_ = false;
    discovering_ = false;
    devices_.clear();
    services_.clear();
    characteristics_.clear();
    pendingServiceDiscovery_.clear();
    notifying_.clear();
}

BluezBluetoothCentral::Device BluezBluetoothCentral::deviceFrom(const PropertyMap& properties) {
    Device device;
    device.uuids = parseUuids(property<std::vector<std::string>>(properties, "UUIDs")
                                  .value_or(std::vector<std::string>{}));
    device.servicesResolved = property<bool>(properties, "ServicesResolved").value_or(false);
    device.rssi = property<std::int16_t>(properties, "RSSI").value_or(kRssiUnavailable);
    return device;
}

void BluezBluetoothCentral::removeDevice(const std::string& path) {
    const auto found = devices_.find(path);
    if (found == devices_.end()) return;
    // BlueZ drops a device it has not heard for a while (a temporary one,
    // never paired), so the removal of one we reported means it has gone.
    if (found->second.reported) {
        toMain([path](BluezBluetoothCentral& self) {
            if (self.delegate_ != nullptr) self.delegate_->centralDidLosePeripheral(path);
        });
    }
    devices_.erase(found);
}

void BluezBluetoothCentral::onSignal(sdbus::Message& message) {
    // A forged sighting would keep a phone near that has gone, a forged
    // removal would lock the screen: only bluetoothd itself is believed.
    if (!bluez_.sent(message)) return;
    try {
        const std::string member = message.getMemberName();
        if (member == "InterfacesAdded") {
            sdbus::ObjectPath path;
            message >> path;
            addInterfaces(path, message);
        } else if (member == "InterfacesRemoved") {
            sdbus::ObjectPath path;
            std::vector<std::string> interfaces;
            message >> path >> interfaces;
            for (const auto& name : interfaces) {
                if (name == kAdapter && path == adapter_) {
                    logLine("BluezBluetoothCentral: el adaptador Bluetooth ha desaparecido");
                    adapter_.clear();
                    discovering_ = false;
                    reportRadio();
                } else if (name == kDevice) {
                    removeDevice(path);
                } else if (name == kGattService) {
                    services_.erase(path);
                } else if (name == kGattCharacteristic) {
                    characteristics_.erase(path);
                    notifying_.erase(path);
                }
            }
        } else if (member == "PropertiesChanged" && message.getInterfaceName() == std::string(kProperties)) {
            changeProperties(message.getPath(), message);
        }
    } catch (const sdbus::Error& error) {
        logLine("BluezBluetoothCentral: señal de BlueZ ilegible -- " + error.getMessage());
    }
}

void BluezBluetoothCentral::addInterfaces(const std::string& path, sdbus::Message& message) {
    InterfaceMap interfaces;
    message >> interfaces;
    for (const auto& [name, properties] : interfaces) {
        if (name == kAdapter && adapter_.empty()) {
            adapter_ = path;
            adapterPowered_ = property<bool>(properties, "Powered").value_or(false);
            logLine("BluezBluetoothCentral: adaptador Bluetooth -- " + adapter_);
            reportRadio();
            applyDiscovery();
        } else if (name == kDevice) {
            // A device object appears when BlueZ hears an advertisement of a
            // device it does not know (again): a sighting like any other.
            const Device& device = devices_[path] = deviceFrom(properties);
            reportAdvertisement(path, device.rssi);
        } else if (name == kGattService || name == kGattCharacteristic) {
            const auto uuid = BluetoothUuid::parse(property<std::string>(properties, "UUID").value_or(""));
            const auto parent =
                property<sdbus::ObjectPath>(properties, name == kGattService ? "Device" : "Service");
            if (!uuid || !parent) continue;
            (name == kGattService ? services_ : characteristics_)[path] = GattObject{*uuid, *parent};
        }
    }
}

void BluezBluetoothCentral::changeProperties(const std::string& path, sdbus::Message& message) {
    std::string interface;
    PropertyMap changed;
    std::vector<std::string> invalidated;
    message >> interface >> changed >> invalidated;

    if (interface == kAdapter && path == adapter_) {
        if (auto powered = property<bool>(changed, "Powered")) {
            adapterPowered_ = *powered;
            if (!adapterPowered_) discovering_ = false;
            reportRadio();
        }
    } else if (interface == kDevice) {
        Device& device = devices_[path];
        if (auto uuids = property<std::vector<std::string>>(changed, "UUIDs")) {
            device.uuids = parseUuids(*uuids);
        }
        if (auto resolved = property<bool>(changed, "ServicesResolved")) {
            device.servicesResolved = *resolved;
            if (*resolved && pendingServiceDiscovery_.count(path) != 0) reportServices(path);
        }
        if (auto connected = property<bool>(changed, "Connected"); connected && !*connected) {
            device.servicesResolved = false;
            pendingServiceDiscovery_.erase(path);
            toMain([path](BluezBluetoothCentral& self) { self.markDisconnected(path, std::nullopt); });
        }
        if (auto rssi = property<std::int16_t>(changed, "RSSI")) {
            device.rssi = *rssi;
        } else if (std::find(invalidated.begin(), invalidated.end(), "RSSI") != invalidated.end()) {
            device.rssi = kRssiUnavailable;
        }
        if (carriesAdvertisement(changed)) reportAdvertisement(path, device.rssi);
    } else if (interface == kGattCharacteristic && notifying_.count(path) != 0) {
        const auto found = changed.find("Value");
        if (found == changed.end()) return;
        std::optional<Bytes> value;
        if (found->second.containsValueOfType<std::vector<std::uint8_t>>()) {
            value = found->second.get<std::vector<std::uint8_t>>();
        }
        const auto object = characteristics_.find(path);
        if (object == characteristics_.end()) return;
        const GattCharacteristic characteristic{path, object->second.uuid};
        toMain([device = deviceOfCharacteristic(path), characteristic, value](BluezBluetoothCentral& self) {
            if (self.delegate_ == nullptr) return;
            self.delegate_->peripheralDidUpdateValue(device, characteristic, value, std::nullopt);
        });
    }
}

void BluezBluetoothCentral::reportAdvertisement(const std::string& device, int rssi) {
    if (!discovering_) return;
    const auto found = devices_.find(device);
    if (found == devices_.end()) return;
    const bool advertisesWanted = std::any_of(
        wantedScan_.begin(), wantedScan_.end(), [&](const BluetoothUuid& uuid) {
            return std::find(found->second.uuids.begin(), found->second.uuids.end(), uuid) !=
                   found->second.uuids.end();
        });
    if (!advertisesWanted) return;
    found->second.reported = true;
    toMain([device, rssi](BluezBluetoothCentral& self) {
        if (self.delegate_ != nullptr) self.delegate_->centralDidDiscover(device, rssi);
    });
}

void BluezBluetoothCentral::reportServices(const std::string& device) {
    const auto filter = pendingServiceDiscovery_[device];
    pendingServiceDiscovery_.erase(device);
    std::vector<GattService> found;
    for (const auto& [path, object] : services_) {
        if (object.parent == device && wanted(filter, object.uuid)) {
            found.push_back(GattService{path, object.uuid});
        }
    }
    toMain([device, found](BluezBluetoothCentral& self) {
        if (self.delegate_ != nullptr) {
            self.delegate_->peripheralDidDiscoverServices(device, found, std::nullopt);
        }
    });
}

std::string BluezBluetoothCentral::deviceOfCharacteristic(const std::string& characteristic) const {
    const auto object = characteristics_.find(characteristic);
    if (object == characteristics_.end()) return {};
    const auto service = services_.find(object->second.parent);
    return service == services_.end() ? std::string() : service->second.parent;
}

}  // namespace corvane
