#pragma once

// Stand-ins until the real backends land: every question is answered "unknown".
// To be removed as each real backend replaces its line in LinuxPlatform.

#include "platform/WifiNetwork.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class PendingWifiNetwork final : public WifiNetwork {
  public:
    Status status() const override { return {}; }
    Authorization authorization() const override { return Authorization::authorizedAlways; }
    bool locationServicesEnabled() const override { return true; }
    void requestAuthorization() override {}
    Connection observeAuthorization(AuthorizationObserver o) override {
        return signal_.connect(std::move(o));
    }
    void openPrivacySettings() override {}

  private:
    Signal<Authorization> signal_;
};

}  // namespace corvane
