#pragma once

#include <optional>

#include "lock/LockCountdownHUDState.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class LockCountdownView;

// Runs the countdown panel shown before an automatic lock. It locks
// nothing itself: the auto-lock arms the lock and starts the countdown with
// the same delay, and stops both when the phone comes back. The panel shows
// the whole seconds left, rounded up (3.2 s left reads 4), and goes away on
// the first tick at or after the deadline. Main thread only.
class LockCountdownHUDController {
  public:
    static constexpr Duration tickInterval = seconds(0.2);

    LockCountdownHUDController(RunLoop& loop, const Clock& clock, LockCountdownView& view)
        : loop_(loop), clock_(clock), view_(view) {}
    LockCountdownHUDController(const LockCountdownHUDController&) = delete;
    LockCountdownHUDController& operator=(const LockCountdownHUDController&) = delete;

    // Starts the countdown, or starts it again from `seconds` when one runs.
    void show(double seconds);
    // Stops the countdown and takes the panel away; harmless when hidden.
    void hide();

    bool isShowing() const { return shown_.has_value(); }
    LockCountdownHUDState& state() { return state_; }

    // The whole number shown for the seconds left: never below 0.
    static int secondsShown(double remaining);

  private:
    void tick();
    void display(int number);

    RunLoop& loop_;
    const Clock& clock_;
    LockCountdownView& view_;
    LockCountdownHUDState state_;
    Timer tickTimer_;
    std::optional<MonoTime> deadline_;
    // The number on screen; none while the panel is hidden.
    std::optional<int> shown_;
};

}  // namespace corvane
