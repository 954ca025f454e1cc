/*
 * Carries the process from launch to termination. At launch it ends older copies, makes the shell
 * an accessory and runs every launch step. It then passes the target type to the lifecycle
 * controller and asks for a push token, whose two callbacks come back into this class. A received
 * token is stored in the preferences before the configuration sync is told to send the pending
 * token. Termination is refused unless allowNextTermination is set.
 */
#include "app/AppDelegate.hpp"

#include "app/AppLifecycleController.hpp"
#include "app/ConfigurationSync.hpp"
#include "app/SettingsKeys.hpp"
#include "platform/ApplicationShell.hpp"
#include "platform/PushRegistration.hpp"
#include "platform/RunningInstances.hpp"
#include "support/Hex.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

AppDelegate::AppDelegate(Collaborators collaborators) : c_(collaborators) {}

void AppDelegate::applicationDidFinishLaunching() {
    // Runs first, so older copies are told to end before this process starts any step of its own.
    terminateOtherInstances();
    c_.shell.becomeAccessory();
    // Launch steps run whether or not anyone is logged in; only the lifecycle start that follows
    // checks for a user.
    for (const auto& step : c_.launchSteps) step.start(targetType);
    c_.lifecycle.start(targetType);
    c_.push.registerForRemoteNotifications(
        [this](const Bytes& token) { didRegisterForRemoteNotifications(token); },
        [this](const std::string& description) {
            didFailToRegisterForRemoteNotifications(description);
        });
}

void AppDelegate::terminateOtherInstances() {
    // Only one process may scan for the phone: older copies are ended so they
    // release the Bluetooth adapter. The new one does not wait for them.
    if (!c_.instances.identity()) return;
    const int own = c_.instances.ownPid();
    for (const int pid : c_.instances.otherInstances()) {
        // The list may contain this process, so its own pid is skipped.
        if (pid == own) continue;
        logLine("AppDelegate: matando instancia anterior de esta app (pid " + std::to_string(pid) +
                ") para liberar Bluetooth");
        c_.instances.forceTerminate(pid);
    }
}

void AppDelegate::didRegisterForRemoteNotifications(const Bytes& token) {
    // Lowercase hex doubles the length, so a 32-byte token becomes 64 characters; only that count
    // is logged, never the token.
    const std::string text = hexEncode(token, HexCase::lower);
    logLine("AppDelegate: token de push registrado (" + std::to_string(text.size()) +
            " caracteres)");
    c_.standard.set(settings::pendingPushToken, text);
    c_.configurationSync.sendPendingPushToken();
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const std::string& description) {
    logLine("AppDelegate: fallo registrando para notificaciones remotas -- " + description);
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    if (!allowNextTermination) return TerminateReply::cancel;
    // Cleared before answering, so one permission lets exactly one request through and the next is
    // cancelled again.
    allowNextTermination = false;
    return TerminateReply::terminateNow;
}

}  // namespace corvane
