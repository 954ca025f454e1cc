#pragma once

#include <optional>

#include "platform/PushRegistration.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// Answers a registration on the next turn of the loop with `token`, or with
// `failure` when no token is scripted.
class SimPushRegistration final : public PushRegistration {
public:
    explicit SimPushRegistration(RunLoop& loop) : loop_(loop) {}

    std::optional<Bytes> token;
    std::string failure = "registro push simulado rechazado";
    int registrations = 0;

    void registerForRemoteNotifications(TokenHandler onToken, FailureHandler onFailure) override {
        ++registrations;
        if (token) {
            loop_.post([onToken = std::move(onToken), t = *token] { onToken(t); });
        } else {
            loop_.post([onFailure = std::move(onFailure), f = failure] { onFailure(f); });
        }
    }

private:
    RunLoop& loop_;
};

}  // namespace corvane
