#pragma once

#include "support/Clock.hpp"
#include "support/Log.hpp"

namespace corvane {

// While alive, prints each log line stamped with the seconds since it was
// made ("[   12.5 s] ..."), on the demo's own clock: virtual time for the
// scripted demo, the real one with windows.
class StampedLog {
  public:
    explicit StampedLog(const Clock& clock);

  private:
    const Clock& clock_;
    MonoTime start_;
    LogSink sink_;
};

}  // namespace corvane
