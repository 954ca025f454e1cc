#pragma once

#include <functional>
#include <string>

namespace corvane {

// The seams through which the long-lived services join the start sequence.
// Each service guards its own start against running twice.

class StartableService {
  public:
    virtual ~StartableService() = default;
    virtual void start() = 0;
};

class TargetTypeStartableService {
  public:
    virtual ~TargetTypeStartableService() = default;
    virtual void start(const std::string& targetType) = 0;
};

// Configuration sync and device registration with the service.
class ConfigurationSync {
  public:
    virtual ~ConfigurationSync() = default;
    // Applies the cached configuration, fetches it and starts polling.
    virtual void startConfigSync() = 0;
    virtual void registerDevice(const std::string& targetType, const std::string& deviceName,
                                const std::string& appVersion,
                                std::function<void(bool success)> completion) = 0;
    virtual void fetchConfig() = 0;
    virtual void sendPendingPushToken() = 0;
};

// The services of the start sequence, in its order. A null entry is a
// service this build does not have; its step is skipped.
struct StartSteps {
    ConfigurationSync* configurationSync = nullptr;
    StartableService* autoLock = nullptr;
    TargetTypeStartableService* autoUnlock = nullptr;
    StartableService* tamperSignals = nullptr;
    StartableService* systemMonitor = nullptr;
    StartableService* peripheralBatteries = nullptr;
    StartableService* sessionLockObserver = nullptr;
    TargetTypeStartableService* intrusionDetection = nullptr;
};

}  // namespace corvane
