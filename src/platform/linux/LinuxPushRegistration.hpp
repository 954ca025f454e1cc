#pragma once

#include "platform/PushRegistration.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// Linux desktops have no push notification service a desktop program can
// register with, so registration always fails. Remote requests still reach
// the desktop through the configuration poll.
class LinuxPushRegistration final : public PushRegistration {
public:
    explicit LinuxPushRegistration(RunLoop& loop) : loop_(loop) {}

    void registerForRemoteNotifications(TokenHandler, FailureHandler onFailure) override {
        loop_.post([onFailure = std::move(onFailure)] {
            onFailure("este escritorio no tiene servicio de notificaciones push");
        });
    }

private:
    RunLoop& loop_;
};

}  // namespace corvane
