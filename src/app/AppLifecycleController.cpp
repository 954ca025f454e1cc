/*
 * Runs the logged-in start sequence, then registers the device with the service and fetches its
 * configuration once registration succeeds.
 */
#include "app/AppLifecycleController.hpp"

#include "app/ConfigurationSync.hpp"
#include "platform/HostInfo.hpp"
#include "service/DeviceRecord.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

AppLifecycleController::AppLifecycleController(Preferences& standard, HostInfo& host,
                                               StartList steps, ConfigurationSync& sync)
    : standard_(standard), host_(host), steps_(std::move(steps)), sync_(sync) {}

void AppLifecycleController::start(const std::string& targetType,
                                   std::function<void(bool)> completion) {
    // A stored user id below 1, including the default 0 when the key is absent, means nobody is
    // logged in: no step runs, started_ stays false and the completion gets false.
    if (standard_.integer(DeviceRecord::userIdKey, 0) < 1) {
        if (completion) completion(false);
        return;
    }
    for (const auto& step : steps_) {
        if (!step.loggedAs.empty()) {
            logLine("🩺 [AppLifecycleController] llamando a " + step.loggedAs + ".start()");
        }
        step.start(targetType);
    }
    // Set once every step has run and before registration answers, so started() does not depend on
    // registration's result.
    started_ = true;

    // A missing host name or application version falls back to the class constants.
    const std::string deviceName = host_.localizedHostName().value_or(kFallbackDeviceName);
    const std::string version = host_.applicationVersion().value_or(kFallbackVersion);
    sync_.registerDevice(targetType, deviceName, version,
                         [this, completion = std::move(completion)](bool success) {
                             // The configuration is fetched only on success, and before the
                             // caller's completion runs.
                             if (success) sync_.fetchConfig();
                             if (completion) completion(success);
                         });
}

}  // namespace corvane
