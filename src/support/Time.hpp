#pragma once

#include <chrono>

namespace corvane {

// Intervals are nanosecond counts; monotonic and wall time are kept apart in
// the type system so an interval can never be measured against the wall clock.
using Duration = std::chrono::nanoseconds;

using MonoTime = std::chrono::time_point<std::chrono::steady_clock, Duration>;
using WallTime = std::chrono::time_point<std::chrono::system_clock, Duration>;

constexpr Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

constexpr double toSeconds(Duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace corvane
