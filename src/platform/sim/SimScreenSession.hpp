#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/ScreenSession.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A scripted lock screen. By default it accepts every request and then
// changes state as a desktop's locker does: the completion first, the
// lock-state event after it, both on later turns of the loop.
class SimScreenSession final : public ScreenSession {
  public:
    explicit SimScreenSession(RunLoop& loop) : loop_(loop) {}

    // --- script ---
    bool reachable = true;
    // The next request of each kind fails with this text (used once).
    std::optional<std::string> nextLockError;
    std::optional<std::string> nextUnlockError;
    // Whether an accepted request actually changes the screen (a locker
    // that ignores the request leaves it as it was).
    bool locksOnRequest = true;
    bool unlocksOnRequest = true;
    // Whether queryLocked can tell; when false it answers none.
    bool lockStateKnown = true;

    // --- what happened ---
    bool locked = false;
    int lockRequests = 0;
    int unlockRequests = 0;

    // The user (or the system) locks or unlocks the screen; the event
    // arrives on a later turn when the state changes.
    void userLocks() { changeLater(true); }
    void userUnlocks() { changeLater(false); }

    bool lockServiceReachable() const override { return reachable; }

    void lock(Completion completion) override {
        ++lockRequests;
        answer(std::move(completion), nextLockError, locksOnRequest, true);
    }

    void unlock(Completion completion) override {
        ++unlockRequests;
        answer(std::move(completion), nextUnlockError, unlocksOnRequest, false);
    }

    void queryLocked(LockedAnswer answer) override {
        const std::optional<bool> state =
            lockStateKnown ? std::optional<bool>(locked) : std::nullopt;
        loop_.post(guard_([answer = std::move(answer), state] { answer(state); }));
    }

    Connection observeLockState(LockStateObserver observer) override {
        return changed_.connect(std::move(observer));
    }

  private:
    void answer(Completion completion, std::optional<std::string>& scriptedError, bool changes,
                bool lockedAfter) {
        std::optional<std::string> error = std::exchange(scriptedError, std::nullopt);
        if (!reachable && !error) error = std::string("servicio de sesión simulado no disponible");
        loop_.post(guard_([completion = std::move(completion), error] {
            if (completion) completion(error);
        }));
        if (!error && changes) changeLater(lockedAfter);
    }

    void changeLater(bool lockedAfter) {
        loop_.post(guard_([this, lockedAfter] {
            if (locked == lockedAfter) return;
            locked = lockedAfter;
            changed_.emit(lockedAfter);
        }));
    }

    RunLoop& loop_;
    Signal<bool> changed_;
    WeakGuard guard_;
};

}  // namespace corvane
