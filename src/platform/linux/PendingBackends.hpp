#pragma once

// Stand-ins until the real backends land: every question is answered "unknown".
// To be removed as each real backend replaces its line in LinuxPlatform.

#include "platform/CameraActivity.hpp"
#include "platform/RunningApplications.hpp"
#include "platform/WifiNetwork.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class PendingRunningApplications final : public RunningApplications {
  public:
    explicit PendingRunningApplications(RunLoop& loop) : loop_(loop) {}
    void list(Answer a) override {
        loop_.post([a] { a({}); });
    }

  private:
    RunLoop& loop_;
};

class PendingCameraActivity final : public CameraActivity {
  public:
    explicit PendingCameraActivity(RunLoop& loop) : loop_(loop) {}
    void isInUse(Answer a) override {
        loop_.post([a] { a(false); });
    }

  private:
    RunLoop& loop_;
};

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
