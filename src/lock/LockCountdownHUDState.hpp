#pragma once

#include <functional>

#include "support/Signal.hpp"

namespace corvane {

// What the countdown panel shows: the seconds left until the lock, as the
// controller last published them. Main thread only.
class LockCountdownHUDState {
  public:
    double remaining() const { return remaining_; }
    // Publishes every value, also one equal to the last.
    void setRemaining(double seconds) {
        remaining_ = seconds;
        changed_.emit(seconds);
    }
    [[nodiscard]] Connection observe(std::function<void(double remaining)> observer) {
        return changed_.connect(std::move(observer));
    }

  private:
    double remaining_ = 0;
    Signal<double> changed_;
};

}  // namespace corvane
