#pragma once

// Stand-ins until the real backends land: every question is answered "unknown".
// To be removed as each real backend replaces its line in LinuxPlatform.

#include "platform/ScreenSession.hpp"
#include "platform/WifiNetwork.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class PendingScreenSession final : public ScreenSession {
  public:
    explicit PendingScreenSession(RunLoop& loop) : loop_(loop) {}
    bool lockServiceReachable() const override { return false; }
    void lock(Completion c) override {
        loop_.post([c] { c(std::string("no screen session backend")); });
    }
    void unlock(Completion c) override {
        loop_.post([c] { c(std::string("no screen session backend")); });
    }
    void queryLocked(LockedAnswer a) override {
        loop_.post([a] { a(std::nullopt); });
    }
    Connection observeLockState(LockStateObserver o) override {
        return signal_.connect(std::move(o));
    }

  private:
    RunLoop& loop_;
    Signal<bool> signal_;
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
