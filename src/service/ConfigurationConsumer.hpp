#pragma once

#include <cstdint>

namespace corvane {

struct DeviceConfiguration;

// One part of the client that acts on the configuration poll. The poll calls
// its consumers one after the other, in the order fixed when it was built;
// that order is what each one may rely on (the remote requests, say, see the
// flags already updated and the phone not yet cached). Main thread.
class ConfigurationConsumer {
  public:
    virtual ~ConfigurationConsumer() = default;
    // Sync starts (launch with a user, login): before the first poll is sent.
    virtual void syncStarted() {}
    // Each usable reply, with the device id the poll was made for.
    virtual void configurationArrived(const DeviceConfiguration& config,
                                      std::int64_t macDeviceId) = 0;
    // Logout: the poll has stopped and no reply in flight will arrive.
    virtual void syncStopped() {}
};

}  // namespace corvane
