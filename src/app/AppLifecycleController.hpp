#pragma once

#include <functional>
#include <string>

#include "events/StartSteps.hpp"

namespace corvane {

class HostInfo;
class Preferences;

// Starts the long-lived services, in a fixed order, once a user is logged in.
// Main thread only.
class AppLifecycleController {
public:
    static constexpr const char* kFallbackDeviceName = "Linux";
    static constexpr const char* kFallbackVersion = "1.0";

    AppLifecycleController(Preferences& standard, HostInfo& host, StartSteps steps);

    // Runs the whole sequence on every call; services that must start only
    // once guard themselves. The completion receives device registration's
    // success, or false at once when nobody is logged in.
    void start(const std::string& targetType, std::function<void(bool)> completion = {});

    bool started() const { return started_; }
    StartSteps& steps() { return steps_; }

private:
    Preferences& standard_;
    HostInfo& host_;
    StartSteps steps_;
    bool started_ = false;
};

}  // namespace corvane
