#pragma once

#include <functional>

#include "support/VirtualRunLoop.hpp"

namespace corvane::testing {

// The clock of a contract world built on simulated backends: virtual time,
// where ten seconds are more than any simulated answer takes. The world
// derives from it and builds its backends on `loop_`.
class SimContractTime {
  public:
    bool runUntil(const std::function<bool()>& done) {
        for (int step = 0; step < 100 && !done(); ++step) loop_.advanceSeconds(0.1);
        return done();
    }
    void runAWhile() { loop_.advanceSeconds(1); }

  protected:
    VirtualRunLoop loop_;
};

}  // namespace corvane::testing
