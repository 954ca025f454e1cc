#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WifiNetwork.hpp"
#include "support/Signal.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class Preferences;
class RunLoop;
class TrustedNetworksClient;

// The Wi-Fi networks (SSIDs) on which the phone going away locks nothing:
// the list, in the order the names were added, kept in the preferences and
// in step with the service's records, and whether the current network is
// one of them. Names compare exactly (case-sensitive, no trimming). Also
// follows the permission some systems ask before they name the network.
// Main thread only.
class TrustedNetworkSettings {
  public:
    using Authorization = WifiNetwork::Authorization;

    static constexpr std::string_view trustedSSIDsKey = "corvane.trustedSSIDs";

    TrustedNetworkSettings(Preferences& defaults, WifiNetwork& wifi, TrustedNetworksClient& records,
                           RunLoop& loop);
    TrustedNetworkSettings(const TrustedNetworkSettings&) = delete;
    TrustedNetworkSettings& operator=(const TrustedNetworkSettings&) = delete;

    // False without reading the network when the list is empty.
    bool isOnTrustedNetwork() const;
    // The current network's name, none when not on one; logs what it read.
    std::optional<std::string> currentSSID() const;

    // Trusts the current network; nothing when there is none or it is listed.
    void addCurrentNetwork();
    // Stops trusting `ssid`; the list is written and the service told even
    // when the name was not listed.
    void removeTrustedNetwork(const std::string& ssid);
    // Takes the service's list as it comes; tells the service nothing.
    void replaceTrustedSSIDs(std::vector<std::string> ssids);

    // Asks for the permission when it was never asked.
    void requestAuthorizationIfNeeded();
    void openLocationPrivacySettings() { wifi_.openPrivacySettings(); }

    const std::vector<std::string>& trustedSSIDs() const { return trustedSSIDs_; }
    Authorization authorizationStatus() const { return authorizationStatus_; }

    // Called after every change of the list or of the permission.
    [[nodiscard]] Connection observe(std::function<void()> observer) {
        return changed_.connect(std::move(observer));
    }

  private:
    void authorizationChanged(Authorization status);
    void storeAndPublish();

    Preferences& defaults_;
    WifiNetwork& wifi_;
    TrustedNetworksClient& records_;
    RunLoop& loop_;
    std::vector<std::string> trustedSSIDs_;
    Authorization authorizationStatus_;
    Signal<> changed_;
    Connection authorizationEvents_;
    WeakGuard guard_;
};

}  // namespace corvane
