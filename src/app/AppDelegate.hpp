#pragma once

#include <string>

#include "app/StartList.hpp"
#include "support/Bytes.hpp"

namespace corvane {

class AppLifecycleController;
class ApplicationShell;
class ConfigurationSync;
class Preferences;
class PushRegistration;
class RunningInstances;

enum class TerminateReply { terminateNow, cancel };

// What runs when the process has finished launching, the push-token
// callbacks and the termination policy. Main thread only.
class AppDelegate {
public:
    struct Collaborators {
        RunningInstances& instances;
        ApplicationShell& shell;
        PushRegistration& push;
        AppLifecycleController& lifecycle;
        Preferences& standard;
        ConfigurationSync& configurationSync;
        // Started at every launch, before the login-dependent sequence: the
        // tray joins here.
        StartList launchSteps = {};
    };

    explicit AppDelegate(Collaborators collaborators);

    std::string targetType;
    // Set by the tray's quit action once close protection has agreed;
    // consumed by the next termination request.
    bool allowNextTermination = false;

    void applicationDidFinishLaunching();
    void didRegisterForRemoteNotifications(const Bytes& token);
    void didFailToRegisterForRemoteNotifications(const std::string& description);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    TerminateReply applicationShouldTerminate();

private:
    void terminateOtherInstances();

    Collaborators c_;
};

}  // namespace corvane
