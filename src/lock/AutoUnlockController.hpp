#pragma once

#include <functional>
#include <optional>
#include <string>

#include "events/NotificationCenter.hpp"
#include "support/Clock.hpp"
#include "support/SecretText.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class PasswordItem;
class PhoneVerification;
class ScreenSession;
class ScreenUnlocker;

// Unlocks the locked screen when the owner's phone comes near and proves
// itself with its rotating code, and carries out the owner's remote unlock
// requests (which skip the phone check but may demand the close-protection
// password). The unlocking itself is the ScreenUnlocker's: the session
// path, or the saved session password typed on the lock screen.
//
// A near phone starts a check only when the screen is locked, no check of
// ours runs, the last one started at least 10 s ago and some way to unlock
// exists (the session can be asked, or a password is saved and a keyboard
// can type it). The screen, the secret store and the phone all answer
// later; until they have, the attempt counts as checking, so a second near
// event never starts a second one. Main thread only.
class AutoUnlockController {
  public:
    static constexpr Duration minIntervalBetweenAttempts = seconds(10.0);

    struct Collaborators {
        NotificationCenter& notifications;
        const Clock& clock;
        ScreenSession& screen;
        PhoneVerification& phone;
        ScreenUnlocker& unlocker;
        // The saved session password, typed on the lock screen.
        PasswordItem& sessionPassword;
        // The close-protection password, which confirms a remote unlock.
        PasswordItem& closeProtectionPassword;
    };
    // (success, reason): the reason codes the service is told.
    using RemoteUnlockResult = std::function<void(bool success, std::optional<std::string> reason)>;
    using LoadAnswer = std::function<void(std::optional<SecretText> password)>;
    using Completion = std::function<void(bool succeeded)>;

    explicit AutoUnlockController(Collaborators collaborators) : c_(collaborators) {}
    AutoUnlockController(const AutoUnlockController&) = delete;
    AutoUnlockController& operator=(const AutoUnlockController&) = delete;

    // Keeps the target type on every call; the first call also starts
    // following the phone's proximity. There is no stop.
    void start(const std::string& targetType);

    // Unlocks without asking the phone: when the screen is locked, a way
    // to unlock exists and, if required, the confirmation is exactly the
    // close-protection password. Success means the unlock was set going.
    // The result arrives on the main loop, exactly once.
    void performRemoteUnlock(std::optional<SecretText> confirmationPassword,
                             bool requireConfirmation, RemoteUnlockResult done);

    // True only when the screen says it is locked; none counts as not.
    void isScreenLocked(std::function<void(bool locked)> answer);

    // The saved session password: one item per user, outliving the program.
    void loadSessionPassword(LoadAnswer answer);
    // Replaces the saved password; the empty text is stored like any other.
    void saveSessionPassword(SecretText password, Completion completion);
    // True also when there was nothing to delete.
    void deleteSessionPassword(Completion completion);

    bool started() const { return started_; }
    const std::string& targetType() const { return targetType_; }
    // A check of ours runs, or its preconditions are still being answered.
    bool isChecking() const { return isChecking_ || preparing_; }
    std::optional<MonoTime> lastAttempt() const { return lastAttempt_; }

  private:
    void handleProximityChanged(const Notification& notification);
    void screenAnsweredForProximity(bool locked);
    void unlockPathAnswered(bool exists);
    void verificationResult(bool authenticated, std::optional<std::string> reason);
    // Whether a way to unlock exists: the session, or a saved password and
    // a keyboard. The password is read only when the session cannot act.
    void unlockPathExists(std::function<void(bool exists)> answer);
    void remoteUnlockScreenAnswered(bool locked, std::optional<SecretText> confirmation,
                                    bool requireConfirmation, RemoteUnlockResult done);
    void remoteUnlockConfirmed(std::optional<SecretText> confirmation, bool requireConfirmation,
                               RemoteUnlockResult done);
    // Hands the unlock to the unlocker, or logs that nothing here can act.
    void unlockScreen();

    Collaborators c_;
    Subscription proximity_;
    bool started_ = false;
    std::string targetType_;
    bool isChecking_ = false;
    // A near phone's preconditions are being answered (the screen, the
    // secret store): it already blocks a second attempt.
    bool preparing_ = false;
    std::optional<MonoTime> lastAttempt_;
    WeakGuard guard_;
};

}  // namespace corvane
