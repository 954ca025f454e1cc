#pragma once

#include <cstdint>
#include <vector>

#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class ConfigurationConsumer;
class DeviceRecord;
class JsonReply;
class PushTokenSender;
class ServiceClient;

// The configuration poll: once at start and every 3 s while a user is
// logged in, it asks the service for this desktop's configuration, reads
// the reply into a DeviceConfiguration and hands it to its consumers in
// their order. Replies arrive on the main run loop and are handled there,
// so two overlapping polls are handled one after the other, never
// interleaved. Main thread only.
class ConfigurationPoll {
  public:
    static constexpr double syncInterval = 3.0;  // seconds

    ConfigurationPoll(ServiceClient& client, const DeviceRecord& record, RunLoop& loop,
                      PushTokenSender& pushToken, std::vector<ConfigurationConsumer*> consumers);
    ConfigurationPoll(const ConfigurationPoll&) = delete;
    ConfigurationPoll& operator=(const ConfigurationPoll&) = delete;

    // The consumers apply what they cached, then one poll goes out and the
    // 3 s timer starts.
    void start();
    // Logout: the timer stops, replies still in flight are dropped, no poll
    // is sent until the next start, and the consumers are told.
    void stop();
    bool isSyncing() const { return timer_.isActive(); }
    // One poll now, when the desktop is registered and nobody logged out.
    void fetch();

  private:
    void noteReachability(const JsonReply& reply);
    void handleReply(const JsonReply& reply, std::int64_t macDeviceId);

    ServiceClient& client_;
    const DeviceRecord& record_;
    RunLoop& loop_;
    PushTokenSender& pushToken_;
    const std::vector<ConfigurationConsumer*> consumers_;
    Timer timer_;
    // Bumped by stop so that polls sent before a logout are ignored.
    std::uint64_t generation_ = 0;
    // Set by stop, cleared by start: no poll goes out in between.
    bool loggedOut_ = false;
    bool serviceReachable_ = true;
    WeakGuard guard_;
};

}  // namespace corvane
