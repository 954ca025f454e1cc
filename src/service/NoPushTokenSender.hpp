#pragma once

#include "service/PushTokenSender.hpp"

namespace corvane {

// No push-token report: what a build without the status reports has. The
// token stays pending in the preferences until a sender joins.
class NoPushTokenSender final : public PushTokenSender {
  public:
    void sendPendingPushTokenIfNeeded() override {}
};

}  // namespace corvane
