#pragma once

#include <functional>
#include <string>

#include "app/StartList.hpp"

namespace corvane {

class ConfigurationSync;
class HostInfo;
class Preferences;

// Once a user is logged in: starts the long-lived subsystems in the order of
// its start list, then registers this computer with the service. Main
// thread only.
class AppLifecycleController {
public:
    static constexpr const char* kFallbackDeviceName = "Linux";
    static constexpr const char* kFallbackVersion = "1.0";

    AppLifecycleController(Preferences& standard, HostInfo& host, StartList steps,
                           ConfigurationSync& sync);

    // Runs the whole sequence on every call; subsystems that must start only
    // once guard themselves. The completion receives device registration's
    // success, or false at once when nobody is logged in.
    void start(const std::string& targetType, std::function<void(bool)> completion = {});

    bool started() const { return started_; }

private:
    Preferences& standard_;
    HostInfo& host_;
    const StartList steps_;
    ConfigurationSync& sync_;
    bool started_ = false;
};

}  // namespace corvane
