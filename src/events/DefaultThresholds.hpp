#pragma once

namespace corvane {

// The lock and unlock thresholds (dBm) wherever none is known yet: before
// the first configuration, and for a configuration that leaves them out.
inline constexpr double kDefaultLockThreshold = -75.0;
inline constexpr double kDefaultUnlockThreshold = -60.0;

}  // namespace corvane
