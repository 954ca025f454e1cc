#include "platform/linux/NetworkManagerMirror.hpp"

#include "platform/linux/SsidText.hpp"

namespace corvane {

void NetworkManagerMirror::forget(const std::string& path) {
    activeConnections.erase(path);
    devices.erase(path);
    accessPoints.erase(path);
}

const NetworkManagerMirror::ActiveConnection* NetworkManagerMirror::wirelessConnection() const {
    const auto wireless = [&](const std::string& path) -> const ActiveConnection* {
        const auto found = activeConnections.find(path);
        if (found == activeConnections.end() || found->second.type != kWirelessType) return nullptr;
        return &found->second;
    };
    // NetworkManager makes a connection primary only once it is activated.
    if (const auto* primary = wireless(manager.primaryConnection)) return primary;
    for (const auto& path : manager.activeConnections) {
        const auto* connection = wireless(path);
        if (connection != nullptr && connection->state == kActivated) return connection;
    }
    return nullptr;
}

std::optional<std::string> NetworkManagerMirror::interfaceOf(
    const ActiveConnection* connection) const {
    const auto named = [&](const std::string& path, bool mustBeWifi) -> std::optional<std::string> {
        const auto found = devices.find(path);
        if (found == devices.end() || found->second.interfaceName.empty()) return std::nullopt;
        if (mustBeWifi && found->second.deviceType != kWifiDeviceType) return std::nullopt;
        return found->second.interfaceName;
    };
    if (connection != nullptr) {
        for (const auto& path : connection->devices) {
            if (auto name = named(path, false)) return name;
        }
    }
    // Not connected: the Wi-Fi interface is still there to be named.
    for (const auto& path : manager.devices) {
        if (auto name = named(path, true)) return name;
    }
    return std::nullopt;
}

WifiNetwork::Status NetworkManagerMirror::status() const {
    WifiNetwork::Status status;
    if (!present) return status;
    if (manager.wirelessEnabled) {
        status.poweredOn =
            *manager.wirelessEnabled && manager.wirelessHardwareEnabled.value_or(true);
    }
    const ActiveConnection* connection = wirelessConnection();
    status.interfaceName = interfaceOf(connection);
    if (connection != nullptr) {
        const auto accessPoint = accessPoints.find(connection->specificObject);
        if (accessPoint != accessPoints.end()) status.ssid = ssidText(accessPoint->second.ssid);
    }
    return status;
}

bool sameStatus(const WifiNetwork::Status& a, const WifiNetwork::Status& b) {
    return a.interfaceName == b.interfaceName && a.poweredOn == b.poweredOn && a.ssid == b.ssid;
}

}  // namespace corvane
