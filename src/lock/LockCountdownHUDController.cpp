#include "lock/LockCountdownHUDController.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "lock/LockCountdownView.hpp"
#include "lock/LockDelay.hpp"

namespace corvane {

int LockCountdownHUDController::secondsShown(double remaining) {
    if (!(remaining > 0)) return 0;  // NaN included
    return static_cast<int>(std::min(std::ceil(remaining), static_cast<double>(INT_MAX)));
}

void LockCountdownHUDController::show(double seconds) {
    deadline_ = clock_.now() + lockDelay(seconds);
    state_.setRemaining(seconds);
    const int number = secondsShown(seconds);
    shown_ = number;
    view_.show(number);  // also when the number is unchanged: back to the front
    tickTimer_ = loop_.scheduleRepeating(tickInterval, [this] { tick(); });
}

void LockCountdownHUDController::hide() {
    tickTimer_.cancel();
    deadline_.reset();
    if (!shown_) return;
    shown_.reset();
    view_.hide();
}

void LockCountdownHUDController::tick() {
    if (!deadline_) {
        hide();
        return;
    }
    const double remaining = toSeconds(*deadline_ - clock_.now());
    if (remaining <= 0) {
        hide();
        return;
    }
    state_.setRemaining(remaining);
    display(secondsShown(remaining));
}

void LockCountdownHUDController::display(int number) {
    if (shown_ == number) return;
    shown_ = number;
    view_.show(number);
}

}  // namespace corvane
