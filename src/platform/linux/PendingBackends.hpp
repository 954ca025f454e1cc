#pragma once

// Stand-ins until the real backends land: every question is answered "unknown".
// To be removed as each real backend replaces its line in LinuxPlatform.

#include "platform/CameraActivity.hpp"
#include "platform/RunningApplications.hpp"
#include "platform/ScreenSession.hpp"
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

}  // namespace corvane
