#pragma once

#include <functional>
#include <memory>

#include "support/Time.hpp"

namespace corvane {

// Shared between a run loop and the handle of one of its timers. The loop
// checks `cancelled` before every firing, so cancelling from inside the
// timer's own task (or any other task) is safe.
struct TimerState {
    bool cancelled = false;
    bool repeating = false;
    bool fired = false;
};

// Owns one scheduled timer: cancelling happens on destruction, so a timer
// can never outlive the object that scheduled it. An empty handle is inert.
class Timer {
  public:
    Timer() = default;
    explicit Timer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel() {
        if (state_) state_->cancelled = true;
        state_.reset();
    }
    // True while the timer may still fire.
    bool isActive() const {
        return state_ && !state_->cancelled && (state_->repeating || !state_->fired);
    }

  private:
    std::shared_ptr<TimerState> state_;
};

// The main loop: every timer and callback of the core runs on it.
// `post` may be called from any thread; the timer calls only from the loop's
// own thread.
class RunLoop {
  public:
    using Task = std::function<void()>;
    virtual ~RunLoop() = default;

    virtual void post(Task task) = 0;
    [[nodiscard]] virtual Timer schedule(Duration delay, Task task) = 0;
    [[nodiscard]] virtual Timer scheduleRepeating(Duration interval, Task task) = 0;
};

}  // namespace corvane
