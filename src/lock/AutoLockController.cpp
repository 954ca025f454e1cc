#include "lock/AutoLockController.hpp"

#include <algorithm>

#include "events/NotificationNames.hpp"
#include "lock/AutoLockSettings.hpp"
#include "lock/CallApplications.hpp"
#include "lock/LockCountdownHUDController.hpp"
#include "lock/LockDelay.hpp"
#include "lock/SessionLockObserver.hpp"
#include "lock/TrustedNetworkSettings.hpp"
#include "platform/CameraActivity.hpp"
#include "platform/RunningApplications.hpp"
#include "platform/ScreenSession.hpp"
#include "support/Log.hpp"

namespace corvane {

void AutoLockController::start() {
    if (started_) return;
    started_ = true;
    proximity_ = c_.notifications.subscribe(notification::proximityChanged,
                                            [this](const Notification& n) { proximityChanged(n); });
}

void AutoLockController::proximityChanged(const Notification& notification) {
    const auto state = notification.payload.stateValue(payload::state);
    if (!state) return;
    switch (*state) {
        case ProximityState::away:
        case ProximityState::lost:
            if (hasConfirmedNearbyThisSession_ && !c_.sessionLock.isLocked()) {
                scheduleLock();
                return;
            }
            break;
        case ProximityState::near:
            hasConfirmedNearbyThisSession_ = true;
            break;
        case ProximityState::inBetween:
        case ProximityState::unknown:
            break;
    }
    cancel();
}

// Each test that fails ends the attempt silently. Until the platform has
// answered about calls, the check in flight counts as armed, so repeated
// away events start no second one; only answers that find no call arm.
void AutoLockController::scheduleLock() {
    if (isArmed()) return;
    if (!c_.supervisionEnabled()) return;
    if (c_.trustedNetworks.isOnTrustedNetwork()) return;
    if (!c_.settings.pauseDuringCallsEnabled()) {
        arm();
        return;
    }
    const std::uint64_t check = nextCallCheck_++;
    callCheck_ = check;
    c_.applications.list(guard_([this, check](std::vector<std::string> applicationIds) {
        applicationsListed(check, applicationIds);
    }));
}

void AutoLockController::applicationsListed(std::uint64_t check,
                                            const std::vector<std::string>& applicationIds) {
    if (callCheck_ != check) return;
    if (!std::ranges::any_of(applicationIds, isCallApplicationId)) {
        arm();
        return;
    }
    // A call application alone holds nothing back: only with a camera in
    // use does it look like a call.
    c_.camera.isInUse(guard_([this, check](bool inUse) { cameraAnswered(check, inUse); }));
}

void AutoLockController::cameraAnswered(std::uint64_t check, bool inUse) {
    if (callCheck_ != check) return;
    if (inUse) {
        callCheck_.reset();
        return;
    }
    arm();
}

void AutoLockController::arm() {
    callCheck_.reset();
    const double delay = c_.settings.lockDelaySeconds();
    pendingLock_ = c_.loop.schedule(lockDelay(delay), [this] {
        pendingLock_ = Timer();
        lockNow();
    });
    c_.countdown.show(delay);
}

void AutoLockController::cancel() {
    pendingLock_.cancel();
    callCheck_.reset();
    c_.countdown.hide();
}

void AutoLockController::lockNow() {
    c_.countdown.hide();
    if (c_.sessionLock.isLocked()) return;
    const MonoTime now = c_.clock.now();
    if (lastLockAttempt_ && now - *lastLockAttempt_ < minIntervalBetweenAttempts) return;
    lastLockAttempt_ = now;
    lockScreen();
}

// The screen session needs no launching and no focus: whether its lock
// service answers is known up front, and the request is made either way,
// since the service may still take it.
void AutoLockController::lockScreen() {
    const bool reachable = c_.screen.lockServiceReachable();
    logLine(std::string("AutoLockController: System Events ya estaba corriendo = ") +
            (reachable ? "true" : "false"));
    if (!reachable) logLine("AutoLockController: no se encontró System Events.app en el sistema");
    c_.screen.lock(guard_([](std::optional<std::string> error) {
        if (error) {
            logLine(
                "AutoLockController: no se pudo bloquear -- revisa el permiso de Automatización "
                "para System Events (" +
                *error + ")");
        } else {
            logLine("AutoLockController: bloqueo enviado correctamente");
        }
    }));
}

}  // namespace corvane
