#pragma once

#include <utility>

#include "lock/PhoneVerification.hpp"
#include "proximity/BLECentralService.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// The phone check as the Bluetooth central does it.
class BLECentralPhoneVerification final : public PhoneVerification {
  public:
    BLECentralPhoneVerification(BLECentralService& central, RunLoop& loop)
        : central_(central), loop_(loop) {}

    // Started on the next turn of the loop: the request usually comes from
    // inside the central's own proximity announcement, before it has
    // finished with that reading, and the central answers at once when the
    // check cannot start.
    void verifyRotatingCode(Completion completion) override {
        loop_.post(guard_([this, completion = std::move(completion)]() mutable {
            central_.verifyRotatingCode(std::move(completion));
        }));
    }

  private:
    BLECentralService& central_;
    RunLoop& loop_;
    WeakGuard guard_;
};

}  // namespace corvane
