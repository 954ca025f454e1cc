#pragma once

#include <algorithm>
#include <cmath>

#include "support/Time.hpp"

namespace corvane {

// A delay in seconds as a timer can take it. Settings hold any double, but
// a timer cannot run backwards or for ever: a negative or non-finite value
// is no delay, and a longer one than a day is a day.
inline Duration lockDelay(double delaySeconds) {
    constexpr double longest = 24.0 * 60 * 60;
    if (!std::isfinite(delaySeconds) || delaySeconds <= 0) return Duration::zero();
    return seconds(std::min(delaySeconds, longest));
}

}  // namespace corvane
