#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "support/RunLoop.hpp"
#include "support/SecretText.hpp"
#include "support/Signal.hpp"
#include "support/Time.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class KeyboardInjector;
class PasswordItem;
class ScreenSession;

// Takes the lock screen away, once the caller has decided it should go.
// First it asks the session to unlock itself, which needs no password and
// types nothing, and waits up to 2 s for the screen to report unlocked.
// When the session cannot be reached, refuses or does not follow, it types
// the saved session password and Return instead, but only after asking
// once more, right before the first key event, whether the screen is still
// locked: keys sent to an unlocked desktop would go to whatever window has
// the focus, password included.
//
// One attempt at a time; a request while one runs is turned away. The log
// says which way each attempt went and how many key events were sent,
// never what they carried. Main thread only.
class ScreenUnlocker {
  public:
    static constexpr Duration sessionConfirmationTime = seconds(2.0);

    enum class Outcome {
        // The session dropped its lock screen; nothing was typed.
        unlockedBySession,
        // The password and Return went out.
        typed,
        // The screen was not locked any more when the keys were due.
        noLongerLocked,
        // Typing was needed and no password is saved.
        noPassword,
        // Typing was needed and nothing here can send key events.
        cannotType,
        // The saved password is not valid UTF-8; nothing was typed.
        unreadablePassword,
        // The keyboard refused the strokes or broke off.
        typingFailed,
        // Another attempt is still running.
        busy,
    };
    using Completion = std::function<void(Outcome outcome)>;

    ScreenUnlocker(RunLoop& loop, ScreenSession& screen, KeyboardInjector& keyboard,
                   PasswordItem& sessionPassword)
        : loop_(loop), screen_(screen), keyboard_(keyboard), sessionPassword_(sessionPassword) {}
    ScreenUnlocker(const ScreenUnlocker&) = delete;
    ScreenUnlocker& operator=(const ScreenUnlocker&) = delete;

    // Whether the session can be asked to unlock, from what is known now.
    bool sessionPathReachable() const;
    // Whether key events can be sent here, from what is known now.
    bool canType() const;

    // One line naming the ways this desktop unlocks (the keyboard by name).
    void logPaths() const;

    // The completion runs on the main loop, never inside the call.
    void unlockNow(Completion completion);
    bool isUnlocking() const { return running_; }

  private:
    void askSession();
    void sessionConfirmationDue(std::uint64_t attempt);
    void sessionUnlocked(std::uint64_t attempt);
    void typeSavedPassword(std::uint64_t attempt);
    void passwordLoaded(std::uint64_t attempt, std::optional<SecretText> password);
    void lockedRechecked(std::uint64_t attempt, std::optional<bool> locked);
    void typePassword(std::uint64_t attempt);
    void finish(Outcome outcome);
    void stopWatchingSession();
    bool isCurrent(std::uint64_t attempt) const { return running_ && attempt == attempt_; }

    RunLoop& loop_;
    ScreenSession& screen_;
    KeyboardInjector& keyboard_;
    PasswordItem& sessionPassword_;

    bool running_ = false;
    // Answers carry the number of the attempt that asked; those of an
    // attempt that has ended change nothing.
    std::uint64_t attempt_ = 0;
    Completion completion_;
    // While the session has been asked and its answer is awaited.
    bool watchingSession_ = false;
    Connection lockState_;
    Timer confirmation_;
    // Held only between the load and the strokes, then wiped.
    SecretText password_;
    WeakGuard guard_;
};

}  // namespace corvane
