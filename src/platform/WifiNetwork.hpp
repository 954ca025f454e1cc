#pragma once

#include <functional>
#include <optional>
#include <string>

#include "support/Signal.hpp"

namespace corvane {

// The Wi-Fi network this computer is on, and the permission some systems
// ask before they name it.
class WifiNetwork {
  public:
    // What the backend last learnt; each member is none when unknown.
    struct Status {
        std::optional<std::string> interfaceName;
        std::optional<bool> poweredOn;
        // None when not connected to a Wi-Fi network.
        std::optional<std::string> ssid;
    };

    // The platform's permission states, numbered as the settings page and
    // the log show them.
    enum class Authorization {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        authorizedAlways = 3,
        authorizedWhenInUse = 4,
    };
    using AuthorizationObserver = std::function<void(Authorization)>;

    virtual ~WifiNetwork() = default;

    // From what the backend already knows: no I/O on the caller's thread.
    // The backend follows the network from its construction on.
    virtual Status status() const = 0;

    virtual Authorization authorization() const = 0;
    // Whether the system's location services are on at all.
    virtual bool locationServicesEnabled() const = 0;
    // Asks the user for the permission; the answer arrives through the
    // observers. Where there is no such permission nothing happens.
    virtual void requestAuthorization() = 0;
    // Every change of the permission, on the main run loop.
    [[nodiscard]] virtual Connection observeAuthorization(AuthorizationObserver observer) = 0;
    // Opens the system settings where the user grants the permission (on
    // Linux, the desktop's network settings).
    virtual void openPrivacySettings() = 0;
};

}  // namespace corvane
