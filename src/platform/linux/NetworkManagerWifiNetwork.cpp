#include "platform/linux/NetworkManagerWifiNetwork.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <vector>

#include "platform/linux/DBusProperties.hpp"
#include "platform/linux/NetworkSettingsCommand.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

constexpr const char* kLog = "NetworkManagerWifiNetwork: ";
constexpr const char* kNetworkManager = "org.freedesktop.NetworkManager";
constexpr const char* kRoot = "/org/freedesktop";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManager = "org.freedesktop.NetworkManager";
constexpr const char* kActiveConnection = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kDevice = "org.freedesktop.NetworkManager.Device";
constexpr const char* kAccessPoint = "org.freedesktop.NetworkManager.AccessPoint";
// The worker thread is shared with the other system bus backends: a
// NetworkManager that hangs must not hold them up for D-Bus's default 25 s.
constexpr auto kCallTimeout = std::chrono::seconds(3);

// A property missing from a change leaves what the mirror knew.
template <typename T, typename Into>
void take(const DBusPropertyMap& properties, const char* name, Into& into) {
    if (auto value = dbusProperty<T>(properties, name)) into = std::move(*value);
}

void takePaths(const DBusPropertyMap& properties, const char* name,
               std::vector<std::string>& into) {
    if (auto paths = dbusProperty<std::vector<sdbus::ObjectPath>>(properties, name)) {
        into.assign(paths->begin(), paths->end());
    }
}

// Writes what `properties` of one interface of the object at `path` say
// into the mirror; interfaces that do not name the network are skipped.
void apply(NetworkManagerMirror& mirror, const std::string& path, const std::string& interface,
           const DBusPropertyMap& properties) {
    if (interface == kManager && path == kManagerPath) {
        auto& manager = mirror.manager;
        take<sdbus::ObjectPath>(properties, "PrimaryConnection", manager.primaryConnection);
        takePaths(properties, "ActiveConnections", manager.activeConnections);
        takePaths(properties, "Devices", manager.devices);
        take<bool>(properties, "WirelessEnabled", manager.wirelessEnabled);
        take<bool>(properties, "WirelessHardwareEnabled", manager.wirelessHardwareEnabled);
    } else if (interface == kActiveConnection) {
        auto& connection = mirror.activeConnections[path];
        take<std::string>(properties, "Type", connection.type);
        take<std::uint32_t>(properties, "State", connection.state);
        take<sdbus::ObjectPath>(properties, "SpecificObject", connection.specificObject);
        takePaths(properties, "Devices", connection.devices);
    } else if (interface == kDevice) {
        auto& device = mirror.devices[path];
        take<std::string>(properties, "Interface", device.interfaceName);
        take<std::uint32_t>(properties, "DeviceType", device.deviceType);
    } else if (interface == kAccessPoint) {
        take<std::vector<std::uint8_t>>(properties, "Ssid", mirror.accessPoints[path].ssid);
    }
}

}  // namespace

NetworkManagerWifiNetwork::NetworkManagerWifiNetwork(DBusWorker& systemBus,
                                                     DesktopEnvironment desktop,
                                                     ProgramLauncher& launcher)
    : desktop_(std::move(desktop)),
      launcher_(launcher),
      // Only NetworkManager's own signals may change what we believe: a
      // network taken for a trusted one keeps the screen from locking.
      bus_(systemBus, *this,
           {{std::string("type='signal',sender='") + kNetworkManager + "',interface='" +
                 kDBusProperties + "',member='PropertiesChanged'",
             [this](sdbus::Message& message) { onSignal(message); }},
            {std::string("type='signal',sender='") + kNetworkManager + "',interface='" +
                 kDBusObjectManager + "'",
             [this](sdbus::Message& message) { onSignal(message); }},
            networkManager_.watch([this] { onOwnerChanged(); })}) {
    bus_.attach();
}

NetworkManagerWifiNetwork::~NetworkManagerWifiNetwork() {
    bus_.detach();
}

// --- main loop side ---------------------------------------------------------

void NetworkManagerWifiNetwork::openPrivacySettings() {
    const auto command =
        NetworkSettingsCommand::choose(desktop_.currentDesktop, desktop_.searchPath);
    if (!command) {
        logLine(std::string(kLog) +
                "no se sabe abrir la configuración de red de este escritorio (" +
                (desktop_.currentDesktop.empty() ? "sin nombre" : desktop_.currentDesktop) + ")");
        return;
    }
    if (const auto pid = launcher_.launch(*command)) {
        logLine(std::string(kLog) + "abriendo la configuración de red -- " + command->front() +
                " (pid " + std::to_string(*pid) + ")");
    }
}

// --- D-Bus thread -----------------------------------------------------------

void NetworkManagerWifiNetwork::busConnected() {
    load();
}

void NetworkManagerWifiNetwork::busUnavailable(const std::string& reason, bool lost) {
    logLine(std::string(kLog) +
            (lost ? "se perdió la conexión con el bus del sistema" : "sin bus del sistema") +
            "; la red Wi-Fi se considera desconocida -- " + reason);
    mirror_.clear();
    networkManager_.forget();
    missingLogged_ = false;
    report();
}

void NetworkManagerWifiNetwork::load() {
    std::map<sdbus::ObjectPath, DBusInterfaceMap> objects;
    std::string failure;
    try {
        // Asked of the owner by its own name, so that what we read and the
        // signals we then accept come from one and the same process.
        if (networkManager_.refresh(bus_)) {
            bus_.proxy(networkManager_.owner(), kRoot)
                .callMethod("GetManagedObjects")
                .onInterface(kDBusObjectManager)
                .withTimeout(kCallTimeout)
                .storeResultsTo(objects);
        } else {
            failure = std::string("nadie tiene el nombre ") + kNetworkManager;
        }
    } catch (const sdbus::Error& error) {
        networkManager_.forget();
        failure = error.getMessage();
    }
    if (!failure.empty()) {
        mirror_.clear();
        if (!missingLogged_) {
            missingLogged_ = true;
            logLine(std::string(kLog) +
                    "NetworkManager no está disponible; la red Wi-Fi se considera desconocida "
                    "hasta que aparezca -- " +
                    failure);
        }
        report();
        return;
    }
    mirror_.clear();
    mirror_.present = true;
    missingLogged_ = false;
    for (const auto& [path, interfaces] : objects) {
        for (const auto& [name, properties] : interfaces) apply(mirror_, path, name, properties);
    }
    report();
}

void NetworkManagerWifiNetwork::onOwnerChanged() {
    bus_.dropProxies();
    mirror_.clear();
    if (!networkManager_.present()) {
        logLine(std::string(kLog) +
                "NetworkManager ha salido del bus; la red Wi-Fi se considera desconocida");
        report();
    } else {
        load();
    }
}

void NetworkManagerWifiNetwork::onSignal(sdbus::Message& message) {
    // Signals of a NetworkManager that has not answered yet (or has left)
    // would describe only part of the picture; the next load reads it whole.
    if (!mirror_.present) return;
    if (!networkManager_.sent(message)) return;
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
                if (name == kActiveConnection || name == kDevice || name == kAccessPoint) {
                    mirror_.forget(path);
                }
            }
        } else if (member == "PropertiesChanged") {
            changeProperties(message.getPath(), message);
        } else {
            return;
        }
    } catch (const sdbus::Error& error) {
        logLine(std::string(kLog) + "señal de NetworkManager ilegible -- " + error.getMessage());
        return;
    }
    report();
}

void NetworkManagerWifiNetwork::addInterfaces(const std::string& path, sdbus::Message& message) {
    DBusInterfaceMap interfaces;
    message >> interfaces;
    for (const auto& [name, properties] : interfaces) apply(mirror_, path, name, properties);
}

void NetworkManagerWifiNetwork::changeProperties(const std::string& path, sdbus::Message& message) {
    std::string interface;
    DBusPropertyMap changed;
    message >> interface >> changed;
    apply(mirror_, path, interface, changed);
}

void NetworkManagerWifiNetwork::report() {
    const Status status = mirror_.status();
    if (sameStatus(status, reported_)) return;
    reported_ = status;
    bus_.toMain([this, status] { status_ = status; });
}

}  // namespace corvane
