#pragma once

#include <functional>
#include <string>

namespace corvane {

// What the start sequence and the launch need of the device record on the
// service: registration after the subsystems have started, a poll at once
// when it succeeds, and the push token once the platform hands one out.
class ConfigurationSync {
  public:
    virtual ~ConfigurationSync() = default;
    virtual void registerDevice(const std::string& targetType, const std::string& deviceName,
                                const std::string& appVersion,
                                std::function<void(bool success)> completion) = 0;
    virtual void fetchConfig() = 0;
    virtual void sendPendingPushToken() = 0;
};

}  // namespace corvane
