#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class AutoLockSettings;
class CameraActivity;
class LockCountdownHUDController;
class RunningApplications;
class ScreenSession;
class SessionLockObserver;
class TrustedNetworkSettings;

// Locks the screen when the paired phone goes away. An away or lost phone
// arms a delayed lock and starts the countdown; a phone that comes back (or
// any state that is not away) before the delay ends cancels both. Nothing
// is armed until the phone has been near once since the application
// started, while the screen is locked, with supervision off, on a trusted
// network, or during a call (a call application running and a camera in
// use). The same lock serves the lock-now entry and remote lock requests,
// at most one attempt every 5 seconds. Main thread only.
class AutoLockController {
  public:
    static constexpr Duration minIntervalBetweenAttempts = seconds(5.0);

    struct Collaborators {
        NotificationCenter& notifications;
        RunLoop& loop;
        const Clock& clock;
        ScreenSession& screen;
        RunningApplications& applications;
        CameraActivity& camera;
        const AutoLockSettings& settings;
        LockCountdownHUDController& countdown;
        const SessionLockObserver& sessionLock;
        const TrustedNetworkSettings& trustedNetworks;
        // The cached supervision switch of the account: false means the
        // desktop is never locked automatically. Required.
        std::function<bool()> supervisionEnabled;
    };

    explicit AutoLockController(Collaborators collaborators) : c_(std::move(collaborators)) {}
    AutoLockController(const AutoLockController&) = delete;
    AutoLockController& operator=(const AutoLockController&) = delete;

    // Starts following the phone's proximity; later calls do nothing.
    void start();

    // Locks at once, unless the screen is already locked or the last
    // attempt was less than 5 seconds ago; the countdown goes away in any
    // case. The outcome is only logged.
    void lockNow();

    // A lock waits for its delay, or for the call check that precedes it.
    bool isArmed() const { return pendingLock_.isActive() || callCheck_.has_value(); }

  private:
    void proximityChanged(const Notification& notification);
    void scheduleLock();
    void applicationsListed(std::uint64_t check, const std::vector<std::string>& applicationIds);
    void cameraAnswered(std::uint64_t check, bool inUse);
    void arm();
    void cancel();
    void lockScreen();

    Collaborators c_;
    Subscription proximity_;
    bool started_ = false;
    bool hasConfirmedNearbyThisSession_ = false;
    std::optional<MonoTime> lastLockAttempt_;
    Timer pendingLock_;
    // The call check in flight, by number: an answer to any other (one a
    // cancel dropped) is ignored.
    std::optional<std::uint64_t> callCheck_;
    std::uint64_t nextCallCheck_ = 0;
    WeakGuard guard_;
};

}  // namespace corvane
