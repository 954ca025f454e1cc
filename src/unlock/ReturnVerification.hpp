#pragma once

#include "events/NotificationCenter.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class BLECentralService;
class RunLoop;

// The first step of unlocking: a phone that comes back near after being
// away or lost must prove itself with its rotating code before anything is
// unlocked. The outcome is announced as an auth check (authenticated, and a
// reason on failure); typing the password on success joins here later.
// Main thread only.
class ReturnVerification {
  public:
    ReturnVerification(BLECentralService& central, NotificationCenter& notifications, RunLoop& loop)
        : central_(central), notifications_(notifications), loop_(loop) {}
    ReturnVerification(const ReturnVerification&) = delete;
    ReturnVerification& operator=(const ReturnVerification&) = delete;

    // Starts following the proximity state; later calls do nothing.
    void start();

  private:
    void proximityChanged(const Notification& notification);
    void verify();

    BLECentralService& central_;
    NotificationCenter& notifications_;
    RunLoop& loop_;
    Subscription subscription_;
    bool started_ = false;
    bool wasAway_ = false;
    WeakGuard guard_;
};

}  // namespace corvane
