#pragma once

#include "support/Clock.hpp"

namespace corvane {

class SystemClock final : public Clock {
  public:
    MonoTime now() const override;
    WallTime wallNow() const override;
};

}  // namespace corvane
