#pragma once

namespace corvane {

// Delivers the stored push token to the service when it has not been
// delivered yet. Called before every configuration poll and whenever the
// application stores a new token. Main thread.
class PushTokenSender {
public:
    virtual ~PushTokenSender() = default;
    virtual void sendPendingPushTokenIfNeeded() = 0;
};

}  // namespace corvane
