#include "platform/linux/BluezBluetoothCentral.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <sdbus-c++/sdbus-c++.h>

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

// How long to wait before looking for the system bus again.
constexpr int kBusRetryInterval = 1000;  // milliseconds

BluetoothError errorOf(const sdbus::Error& error) {
    return BluetoothError{error.getMessage().empty() ? error.getName() : error.getMessage()};
}

}  // namespace

BluezBluetoothCentral::BluezBluetoothCentral(RunLoop& loop) : loop_(loop) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

BluezBluetoothCentral::~BluezBluetoothCentral() {
    stopping_ = true;
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        logLine("BluezBluetoothCentral: no se pudo despertar el hilo de D-Bus al cerrar");
    }
    if (thread_.joinable()) thread_.join();
    ::close(wakeFd_);
}

// --- main loop side ---------------------------------------------------------

void BluezBluetoothCentral::toMain(std::function<void(BluezBluetoothCentral&)> work) {
    loop_.post([alive = std::weak_ptr<bool>(alive_), this, work = std::move(work)] {
        if (alive.lock()) work(*this);
    });
}

void BluezBluetoothCentral::toBus(Command command) {
    {
        std::lock_guard lock(commandsMutex_);
        commands_.push_back(std::move(command));
    }
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        logLine("BluezBluetoothCentral: no se pudo despertar el hilo de D-Bus");
    }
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
    toBus([this, services, allowDuplicates] {
        wantedScan_ = services;
        duplicates_ = allowDuplicates;
        scanWanted_ = true;
        applyDiscovery();
    });
}

void BluezBluetoothCentral::stopScan() {
    toBus([this] {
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
    toBus([this, peripheral] {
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
    toBus([this, peripheral] {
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
    toBus([this, peripheral, services] {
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
    toBus([this, peripheral, service, characteristics] {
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
    toBus([this, peripheral, characteristic, enabled] {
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

void BluezBluetoothCentral::run() {
    while (!stopping_) {
        if (!bus_ && !connectBus()) {
            // Without a bus the commands fail at once (no proxy can be made).
            waitForWake(kBusRetryInterval);
            runCommands();
            continue;
        }
        pumpBus();
    }
    if (bus_ && discovering_) {
        scanWanted_ = false;
        applyDiscovery();
    }
    // Proxies hold pending calls on the connection: they go first.
    proxies_.clear();
    bus_.reset();
}

bool BluezBluetoothCentral::connectBus() {
    try {
        bus_ = sdbus::createSystemBusConnection();
        bus_->addMatch("type='signal',sender='org.bluez'",
                       [this](sdbus::Message& message) { onSignal(message); }, sdbus::floating_slot);
        bus_->addMatch(
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
            "member='NameOwnerChanged',arg0='org.bluez'",
            [this](sdbus::Message& message) { onOwnerChanged(message); }, sdbus::floating_slot);
    } catch (const sdbus::Error& error) {
        proxies_.clear();
        bus_.reset();
        // Retried quietly: one line and one radio report until it works.
        if (!busMissingLogged_) {
            busMissingLogged_ = true;
            logLine("BluezBluetoothCentral: sin bus del sistema; la radio se considera apagada -- " +
                    error.getMessage());
            reportRadio();
        }
        return false;
    }
    busMissingLogged_ = false;
    loadManagedObjects();
    return true;
}

void BluezBluetoothCentral::pumpBus() {
    sdbus::IConnection::PollData poll;
    try {
        poll = bus_->getEventLoopPollData();
    } catch (const sdbus::Error& error) {
        // The connection is closed (the bus daemon went away): everything
        // known about BlueZ goes with it, and the bus is looked for again.
        logLine("BluezBluetoothCentral: se perdió la conexión con el bus del sistema; la radio se "
                "considera apagada -- " + error.getMessage());
        forgetEverything();
        bus_.reset();
        busMissingLogged_ = true;
        bluezMissingLogged_ = false;
        reportRadio();
        return;
    }
    int timeoutMs = -1;
    if (poll.timeout_usec != UINT64_MAX) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
        timeoutMs = poll.timeout_usec <= nowUsec
                        ? 0
                        : static_cast<int>(std::min<std::uint64_t>(
                              (poll.timeout_usec - nowUsec + 999) / 1000, 60000));
    }
    pollfd fds[2] = {{poll.fd, poll.events, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(fds, 2, timeoutMs);
    if ((fds[1].revents & POLLIN) != 0) drainWake();
    runCommands();
    try {
        while (bus_->processPendingRequest()) {
        }
    } catch (const sdbus::Error& error) {
        logLine("BluezBluetoothCentral: error de D-Bus -- " + error.getMessage());
    }
}

void BluezBluetoothCentral::waitForWake(int timeoutMs) {
    pollfd fd{wakeFd_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN) != 0) drainWake();
}

void BluezBluetoothCentral::drainWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto ignored = ::read(wakeFd_, &count, sizeof count);
}

void BluezBluetoothCentral::runCommands() {
    for (;;) {
        Command command;
        {
            std::lock_guard lock(commandsMutex_);
            if (commands_.empty()) return;
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        command();
    }
}

sdbus::IProxy& BluezBluetoothCentral::proxy(const std::string& path) {
    if (!bus_) {
        throw sdbus::Error("org.freedesktop.DBus.Error.Disconnected",
                           "sin conexión con el bus del sistema");
    }
    auto& slot = proxies_[path];
    if (!slot) slot = sdbus::createProxy(*bus_, kBluez, path);
    return *slot;
}

void BluezBluetoothCentral::loadManagedObjects() {
    std::map<sdbus::ObjectPath, InterfaceMap> objects;
    try {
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
                devices_[path] = Device{
                    parseUuids(property<std::vector<std::string>>(properties, "UUIDs").value_or(
                        std::vector<std::string>{})),
                    property<bool>(properties, "ServicesResolved").value_or(false)};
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

void BluezBluetoothCentral::onOwnerChanged(sdbus::Message& message) {
    std::string name, oldOwner, newOwner;
    message >> name >> oldOwner >> newOwner;
    forgetEverything();
    if (newOwner.empty()) {
        logLine("BluezBluetoothCentral: bluetoothd ha salido del bus; la radio se considera apagada");
        reportRadio();
    } else {
        loadManagedObjects();
    }
}

void BluezBluetoothCentral::forgetEverything() {
    proxies_.clear();
    adapter_.clear();
    adapterPowered_ = false;
    discovering_ = false;
    devices_.clear();
    services_.clear();
    characteristics_.clear();
    pendingServiceDiscovery_.clear();
    notifying_.clear();
}

void BluezBluetoothCentral::onSignal(sdbus::Message& message) {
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
                    devices_.erase(path);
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
            Device& device = devices_[path];
            device.uuids = parseUuids(
                property<std::vector<std::string>>(properties, "UUIDs").value_or(std::vector<std::string>{}));
            if (auto rssi = property<std::int16_t>(properties, "RSSI")) reportAdvertisement(path, *rssi);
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
        if (auto rssi = property<std::int16_t>(changed, "RSSI")) reportAdvertisement(path, *rssi);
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
