#pragma once

#include <functional>
#include <string>

#include "support/Bytes.hpp"

namespace corvane {

// Registration with the platform's remote (push) notification service. The
// answer arrives later, on the main loop, through exactly one of the two
// callbacks.
class PushRegistration {
public:
    using TokenHandler = std::function<void(const Bytes& token)>;
    using FailureHandler = std::function<void(const std::string& description)>;

    virtual ~PushRegistration() = default;
    virtual void registerForRemoteNotifications(TokenHandler onToken, FailureHandler onFailure) = 0;
};

}  // namespace corvane
