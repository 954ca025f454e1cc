#pragma once

#include <string>

#include "support/Bytes.hpp"

namespace corvane {

class AppLifecycleController;
class ApplicationShell;
class ConfigurationSync;
class Preferences;
class PushRegistration;
class RunningInstances;
class StartableService;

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
        StartableService* menuBar = nullptr;              // joins with the tray UI
        ConfigurationSync* configurationSync = nullptr;  // joins with the service client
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

    // Lower-case hex, two digits a byte, no separators.
    static std::string hexToken(const Bytes& token);

private:
    void terminateOtherInstances();

    Collaborators c_;
};

}  // namespace corvane
