#pragma once

#include <functional>
#include <optional>
#include <string>

#include "support/Signal.hpp"

namespace corvane {

// The user's graphical session as far as its lock screen goes: locking and
// unlocking it, asking whether it is locked, and hearing when that changes.
//
// Every completion and every event arrives on the main run loop, never
// inside the call that caused it.
class ScreenSession {
  public:
    // None on success, else the error's text (for the log; never a secret).
    using Completion = std::function<void(std::optional<std::string> error)>;
    // True, false, or none when nothing on this desktop can tell.
    using LockedAnswer = std::function<void(std::optional<bool> locked)>;
    using LockStateObserver = std::function<void(bool locked)>;

    virtual ~ScreenSession() = default;

    // Whether the service that locks the screen is reachable right now, from
    // what the backend already knows (no I/O on the caller's thread).
    virtual bool lockServiceReachable() const = 0;
    // Asks the session to show its lock screen. Success means the request
    // was accepted; the lock itself is seen through the observers.
    virtual void lock(Completion completion) = 0;
    // Asks the session to drop its lock screen, with no password typed.
    // Success means the request was accepted, not that the screen unlocked.
    virtual void unlock(Completion completion) = 0;
    // Whether the screen is locked now, asked of the system.
    virtual void queryLocked(LockedAnswer answer) = 0;
    // One call per change of the lock state the backend sees, from either
    // of its sources; the state found when the backend starts watching is
    // not a change and is not reported.
    [[nodiscard]] virtual Connection observeLockState(LockStateObserver observer) = 0;
};

}  // namespace corvane
