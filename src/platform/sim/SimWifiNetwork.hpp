#pragma once

#include <string>

#include "platform/WifiNetwork.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A scripted Wi-Fi interface and permission. By default it is on, joined to
// no network, and the permission is granted; a test that starts from
// "notDetermined" sees a request answered with `answerToRequest` on a later
// turn.
class SimWifiNetwork final : public WifiNetwork {
  public:
    explicit SimWifiNetwork(RunLoop& loop) : loop_(loop) {}

    Status current{std::string("wlan0"), true, std::nullopt};
    Authorization permission = Authorization::authorizedAlways;
    Authorization answerToRequest = Authorization::authorizedWhenInUse;
    bool servicesEnabled = true;

    int authorizationRequests = 0;
    int privacySettingsOpened = 0;

    void join(std::string ssid) { current.ssid = std::move(ssid); }
    void leave() { current.ssid.reset(); }

    Status status() const override { return current; }
    Authorization authorization() const override { return permission; }
    bool locationServicesEnabled() const override { return servicesEnabled; }

    void requestAuthorization() override {
        ++authorizationRequests;
        loop_.post(guard_([this] {
            permission = answerToRequest;
            changed_.emit(permission);
        }));
    }

    Connection observeAuthorization(AuthorizationObserver observer) override {
        return changed_.connect(std::move(observer));
    }

    void openPrivacySettings() override { ++privacySettingsOpened; }

  private:
    RunLoop& loop_;
    Signal<Authorization> changed_;
    WeakGuard guard_;
};

}  // namespace corvane
