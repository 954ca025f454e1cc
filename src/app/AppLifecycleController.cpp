#include "app/AppLifecycleController.hpp"

#include "app/SettingsKeys.hpp"
#include "platform/HostInfo.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

AppLifecycleController::AppLifecycleController(Preferences& standard, HostInfo& host,
                                               StartSteps steps)
    : standard_(standard), host_(host), steps_(steps) {}

void AppLifecycleController::start(const std::string& targetType,
                                   std::function<void(bool)> completion) {
    if (standard_.integer(settings::userId, 0) < 1) {
        if (completion) completion(false);
        return;
    }
    if (steps_.configurationSync) steps_.configurationSync->startConfigSync();
    if (steps_.autoLock) steps_.autoLock->start();
    if (steps_.autoUnlock) steps_.autoUnlock->start(targetType);
    if (steps_.tamperSignals) steps_.tamperSignals->start();
    if (steps_.systemMonitor) {
        logLine("🩺 [AppLifecycleController] llamando a SystemMonitorService.start()");
        steps_.systemMonitor->start();
    }
    if (steps_.peripheralBatteries) {
        logLine("🩺 [AppLifecycleController] llamando a PeripheralBatteryService.start()");
        steps_.peripheralBatteries->start();
    }
    if (steps_.sessionLockObserver) steps_.sessionLockObserver->start();
    if (steps_.intrusionDetection) steps_.intrusionDetection->start(targetType);
    started_ = true;

    const std::string deviceName = host_.localizedHostName().value_or(kFallbackDeviceName);
    const std::string version = host_.applicationVersion().value_or(kFallbackVersion);
    ConfigurationSync* sync = steps_.configurationSync;
    if (sync == nullptr) {
        // Without the configuration service there is nobody to register with.
        if (completion) completion(false);
        return;
    }
    sync->registerDevice(targetType, deviceName, version,
                         [sync, completion = std::move(completion)](bool success) {
                             if (success) sync->fetchConfig();
                             if (completion) completion(success);
                         });
}

}  // namespace corvane
