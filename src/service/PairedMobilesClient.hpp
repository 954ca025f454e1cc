#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "service/PairedMobileDevice.hpp"
#include "support/Json.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class ConfigurationPoll;
class DeviceRecord;
class KeychainCachedSecret;
class RunLoop;
class ServiceClient;

// The account's phones: the list the settings and the onboarding show, and
// choosing or deleting the one this desktop follows. A change is followed by
// a poll at once, so the central learns the service's real state without
// waiting for the next tick. Main thread only.
class PairedMobilesClient {
  public:
    PairedMobilesClient(ServiceClient& client, const DeviceRecord& record,
                        KeychainCachedSecret& sessionToken, RunLoop& loop, ConfigurationPoll& poll)
        : client_(client), record_(record), sessionToken_(sessionToken), loop_(loop), poll_(poll) {}

    // Empty without a user and on any failure.
    void list(std::function<void(std::vector<PairedMobileDevice>)> completion);
    // True when the service answered (also with a refusal), false otherwise.
    void setPaired(std::int64_t mobileDeviceId, std::function<void(bool)> completion);
    void remove(std::int64_t mobileDeviceId, std::function<void(bool)> completion);

  private:
    void postCallerWrite(std::string_view path, json::Value body,
                         std::function<void(bool)> completion);

    ServiceClient& client_;
    const DeviceRecord& record_;
    KeychainCachedSecret& sessionToken_;
    RunLoop& loop_;
    ConfigurationPoll& poll_;
    WeakGuard guard_;
};

}  // namespace corvane
