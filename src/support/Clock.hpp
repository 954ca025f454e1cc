#pragma once

#include "support/Time.hpp"

namespace corvane {

// The only source of time in the core. Monotonic time measures intervals and
// rate limits; wall time is for rotating codes and timestamps sent out.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual MonoTime now() const = 0;
    virtual WallTime wallNow() const = 0;
};

}  // namespace corvane
