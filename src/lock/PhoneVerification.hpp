#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// The paired phone proving that it is itself: its rotating code, read over
// the air and checked against the shared secret. Lock control reaches the
// radio only through this, so it can be built and tested without one.
class PhoneVerification {
  public:
    // (authenticated, reason): the reason is none on success and says why
    // on every failure.
    using Completion = std::function<void(bool authenticated, std::optional<std::string> reason)>;

    virtual ~PhoneVerification() = default;

    // The completion runs exactly once, on the main run loop and never
    // inside the call: also when the check cannot start (one is already
    // running, no phone in sight) and after its time limit.
    virtual void verifyRotatingCode(Completion completion) = 0;
};

}  // namespace corvane
