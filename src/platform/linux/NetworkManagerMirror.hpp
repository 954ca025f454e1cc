#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/WifiNetwork.hpp"

namespace corvane {

// What NetworkManager last said about the objects that name the current
// Wi-Fi network, kept up to date from its signals, and the rule that turns
// them into a WifiNetwork::Status. Object paths are kept as text; "/" is
// NetworkManager's "none".
class NetworkManagerMirror {
  public:
    struct Manager {
        std::string primaryConnection = "/";
        std::vector<std::string> activeConnections;
        std::vector<std::string> devices;
        std::optional<bool> wirelessEnabled;
        std::optional<bool> wirelessHardwareEnabled;
    };
    struct ActiveConnection {
        std::string type;
        std::optional<std::uint32_t> state;
        std::string specificObject = "/";
        std::vector<std::string> devices;
    };
    struct Device {
        std::string interfaceName;
        std::optional<std::uint32_t> deviceType;
    };
    struct AccessPoint {
        std::vector<std::uint8_t> ssid;
    };

    static constexpr const char* kWirelessType = "802-11-wireless";
    static constexpr std::uint32_t kActivated = 2;       // NM_ACTIVE_CONNECTION_STATE_ACTIVATED
    static constexpr std::uint32_t kWifiDeviceType = 2;  // NM_DEVICE_TYPE_WIFI

    // Whether NetworkManager answered at all; without it everything is unknown.
    bool present = false;
    Manager manager;
    std::map<std::string, ActiveConnection> activeConnections;
    std::map<std::string, Device> devices;
    std::map<std::string, AccessPoint> accessPoints;

    void clear() { *this = NetworkManagerMirror(); }
    // An object went away, with whatever it was.
    void forget(const std::string& path);

    // The primary connection when it is a wireless one, else the first
    // activated wireless connection: its access point's name, the interface
    // of its device (else of the first Wi-Fi device) and whether Wi-Fi is
    // switched on in software and hardware.
    WifiNetwork::Status status() const;

  private:
    const ActiveConnection* wirelessConnection() const;
    std::optional<std::string> interfaceOf(const ActiveConnection* connection) const;
};

bool sameStatus(const WifiNetwork::Status& a, const WifiNetwork::Status& b);

}  // namespace corvane
