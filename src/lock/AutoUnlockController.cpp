#include "lock/AutoUnlockController.hpp"

#include <utility>

#include "events/NotificationNames.hpp"
#include "lock/PasswordItem.hpp"
#include "lock/PhoneVerification.hpp"
#include "lock/ScreenUnlocker.hpp"
#include "platform/ScreenSession.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

constexpr const char* kNotLocked = "not_locked";
constexpr const char* kNoSavedPassword = "no_saved_password";
constexpr const char* kNotConfigured = "confirmation_required_but_not_configured";
constexpr const char* kWrongConfirmation = "wrong_confirmation_password";

}  // namespace

void AutoUnlockController::start(const std::string& targetType) {
    targetType_ = targetType;
    if (started_) return;
    started_ = true;
    proximity_ =
        c_.notifications.subscribe(notification::proximityChanged,
                                   [this](const Notification& n) { handleProximityChanged(n); });
    c_.unlocker.logPaths();
}

// Each test that fails ends the attempt silently. The screen and the secret
// store answer later, so the tests run across their answers, in order; an
// event that arrives meanwhile is dropped, as one would be while checking.
void AutoUnlockController::handleProximityChanged(const Notification& notification) {
    if (notification.payload.stateValue(payload::state) != ProximityState::near) return;
    if (preparing_) return;
    preparing_ = true;
    isScreenLocked(guard_([this](bool locked) { screenAnsweredForProximity(locked); }));
}

void AutoUnlockController::screenAnsweredForProximity(bool locked) {
    const bool tooSoon =
        lastAttempt_ && c_.clock.now() - *lastAttempt_ < minIntervalBetweenAttempts;
    if (!locked || isChecking_ || tooSoon) {
        preparing_ = false;
        return;
    }
    unlockPathExists(guard_([this](bool exists) { unlockPathAnswered(exists); }));
}

void AutoUnlockController::unlockPathAnswered(bool exists) {
    preparing_ = false;
    if (!exists) return;
    isChecking_ = true;
    lastAttempt_ = c_.clock.now();
    c_.phone.verifyRotatingCode(
        guard_([this](bool authenticated, std::optional<std::string> reason) {
            verificationResult(authenticated, std::move(reason));
        }));
}

void AutoUnlockController::verificationResult(bool authenticated,
                                              std::optional<std::string> reason) {
    isChecking_ = false;
    NotificationPayload outcome;
    outcome.set(payload::authenticated, authenticated);
    if (reason) outcome.set(payload::reason, std::move(*reason));
    c_.notifications.post(notification::authCheckCompleted, this, outcome);
    if (!authenticated) return;
    // The owner may have unlocked by hand while the phone was being asked.
    isScreenLocked(guard_([this](bool locked) {
        if (locked) unlockScreen();
    }));
}

void AutoUnlockController::unlockPathExists(std::function<void(bool exists)> answer) {
    if (c_.unlocker.sessionPathReachable()) return answer(true);
    if (!c_.unlocker.canType()) return answer(false);
    // Only whether there is one: the password itself is read again when it
    // is typed, and this copy is wiped as the answer ends.
    loadSessionPassword([answer = std::move(answer)](std::optional<SecretText> password) {
        answer(password.has_value());
    });
}

void AutoUnlockController::unlockScreen() {
    if (!c_.unlocker.sessionPathReachable() && !c_.unlocker.canType()) {
        logLine(
            "AutoUnlockController: falta permiso de Accesibilidad, no se puede escribir la "
            "contraseña");
        return;
    }
    c_.unlocker.unlockNow(nullptr);
}

void AutoUnlockController::performRemoteUnlock(std::optional<SecretText> confirmationPassword,
                                               bool requireConfirmation, RemoteUnlockResult done) {
    // Whoever reads the log has to see why a request from the phone did or
    // did not unlock; the reason codes carry no secret.
    done = [done = std::move(done)](bool success, std::optional<std::string> reason) {
        logLine(success ? std::string("AutoUnlockController: desbloqueo remoto en marcha")
                        : "AutoUnlockController: desbloqueo remoto rechazado -- " +
                              reason.value_or(""));
        if (done) done(success, std::move(reason));
    };
    isScreenLocked(guard_([this, confirmation = std::move(confirmationPassword),
                           requireConfirmation, done = std::move(done)](bool locked) mutable {
        remoteUnlockScreenAnswered(locked, std::move(confirmation), requireConfirmation,
                                   std::move(done));
    }));
}

// The saved password matters only when typing is the way left: with the
// session able to unlock itself, none is needed.
void AutoUnlockController::remoteUnlockScreenAnswered(bool locked,
                                                      std::optional<SecretText> confirmation,
                                                      bool requireConfirmation,
                                                      RemoteUnlockResult done) {
    if (!locked) return done(false, kNotLocked);
    if (c_.unlocker.sessionPathReachable()) {
        return remoteUnlockConfirmed(std::move(confirmation), requireConfirmation, std::move(done));
    }
    loadSessionPassword(guard_([this, confirmation = std::move(confirmation), requireConfirmation,
                                done = std::move(done)](std::optional<SecretText> saved) mutable {
        if (!saved) return done(false, kNoSavedPassword);
        remoteUnlockConfirmed(std::move(confirmation), requireConfirmation, std::move(done));
    }));
}

void AutoUnlockController::remoteUnlockConfirmed(std::optional<SecretText> confirmation,
                                                 bool requireConfirmation,
                                                 RemoteUnlockResult done) {
    if (!requireConfirmation) {
        unlockScreen();
        return done(true, std::nullopt);
    }
    c_.closeProtectionPassword.load(
        guard_([this, confirmation = std::move(confirmation),
                done = std::move(done)](std::optional<SecretText> closePassword) mutable {
            if (!closePassword) return done(false, kNotConfigured);
            // An empty confirmation never confirms, even against an empty
            // close-protection password.
            if (!confirmation || confirmation->empty() || !(*confirmation == *closePassword)) {
                return done(false, kWrongConfirmation);
            }
            unlockScreen();
            done(true, std::nullopt);
        }));
}

void AutoUnlockController::isScreenLocked(std::function<void(bool locked)> answer) {
    c_.screen.queryLocked(
        [answer = std::move(answer)](std::optional<bool> locked) { answer(locked == true); });
}

void AutoUnlockController::loadSessionPassword(LoadAnswer answer) {
    c_.sessionPassword.load(std::move(answer));
}

void AutoUnlockController::saveSessionPassword(SecretText password, Completion completion) {
    // The store replaces the item anyway; removing it first leaves nothing
    // of an older password behind when the save itself fails.
    c_.sessionPassword.remove([](bool) {});
    c_.sessionPassword.save(std::move(password), std::move(completion));
}

void AutoUnlockController::deleteSessionPassword(Completion completion) {
    c_.sessionPassword.remove(std::move(completion));
}

}  // namespace corvane
