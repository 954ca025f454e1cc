#pragma once

#include <string>

#include "platform/WifiNetwork.hpp"
#include "platform/linux/DBusClient.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/DesktopEnvironment.hpp"
#include "platform/linux/NetworkManagerMirror.hpp"
#include "platform/linux/ProgramLauncher.hpp"
#include "platform/linux/ServiceOwner.hpp"
#include "support/Signal.hpp"

namespace sdbus {
class Message;
}  // namespace sdbus

namespace corvane {

// The current Wi-Fi network from NetworkManager, over the system D-Bus.
//
// On the system bus worker's thread it mirrors the few NetworkManager objects
// that name the network (the manager, the active connections, their devices
// and access points: one GetManagedObjects, then their signals) and posts
// every change of the resulting status to the main loop, where status()
// answers from that copy without any D-Bus call. Without the system bus or
// NetworkManager everything reads unknown, one line is logged, and
// NetworkManager is picked up when it appears (NameOwnerChanged).
//
// Linux has no location permission guarding the network's name, so the
// permission is always granted and asking for it does nothing.
class NetworkManagerWifiNetwork final : public WifiNetwork, private DBusClient::Listener {
  public:
    NetworkManagerWifiNetwork(DBusWorker& systemBus, DesktopEnvironment desktop,
                              ProgramLauncher& launcher);
    ~NetworkManagerWifiNetwork() override;
    NetworkManagerWifiNetwork(const NetworkManagerWifiNetwork&) = delete;
    NetworkManagerWifiNetwork& operator=(const NetworkManagerWifiNetwork&) = delete;

    Status status() const override { return status_; }
    Authorization authorization() const override { return Authorization::authorizedAlways; }
    bool locationServicesEnabled() const override { return true; }
    void requestAuthorization() override {}
    Connection observeAuthorization(AuthorizationObserver observer) override {
        return authorizationChanged_.connect(std::move(observer));
    }
    // The desktop's network settings, when the desktop is one we know and
    // its settings program is installed; else one log line.
    void openPrivacySettings() override;

  private:
    // --- main loop side ---
    DesktopEnvironment desktop_;
    ProgramLauncher& launcher_;
    Status status_;
    Signal<Authorization> authorizationChanged_;

    // --- D-Bus thread side ---
    void busConnected() override;
    void busUnavailable(const std::string& reason, bool lost) override;
    void load();
    void onOwnerChanged();
    void onSignal(sdbus::Message& message);
    void addInterfaces(const std::string& path, sdbus::Message& message);
    void changeProperties(const std::string& path, sdbus::Message& message);
    // Posts the status when it differs from the one last posted.
    void report();

    NetworkManagerMirror mirror_;
    ServiceOwner networkManager_{"org.freedesktop.NetworkManager"};
    Status reported_;
    bool missingLogged_ = false;

    // Last: it detaches before the state above goes.
    DBusClient bus_;
};

}  // namespace corvane
