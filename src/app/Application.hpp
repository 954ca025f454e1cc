#pragma once

#include "app/AppDelegate.hpp"
#include "app/AppLifecycleController.hpp"
#include "events/NotificationCenter.hpp"
#include "platform/Platform.hpp"
#include "proximity/BLECentralService.hpp"
#include "app/BLECentralTarget.hpp"
#include "service/AuthService.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/NoCloseProtectionPassword.hpp"
#include "service/ServiceClient.hpp"
#include "support/Localization.hpp"
#include "support/PreferencesStore.hpp"

namespace corvane {

// The composition root: owns the one instance of every service of the
// process, in dependency order, and hands each one exactly the collaborators
// it needs. Nothing reaches a service through a global.
class Application {
public:
    static constexpr const char* kTargetType = "pro";

    // The service's base URL comes from the build or CORVANE_SERVICE_URL
    // unless the caller names one (the demo's embedded service).
    Application(Platform platform, PreferencesStore& preferences, Localization localization,
                ServiceEndpoint endpoint);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The launch sequence, once the event loop runs.
    void launch() { delegate_.applicationDidFinishLaunching(); }

    Platform& platform() { return platform_; }
    PreferencesStore& preferences() { return preferences_; }
    NotificationCenter& notificationCenter() { return notifications_; }
    BLECentralService& bluetooth() { return bluetooth_; }
    const Localization& localization() const { return localization_; }
    AuthService& auth() { return auth_; }
    MacDeviceConfigService& configService() { return configService_; }
    AppLifecycleController& lifecycle() { return lifecycle_; }
    AppDelegate& delegate() { return delegate_; }

private:
    Platform platform_;
    PreferencesStore& preferences_;
    Localization localization_;
    NotificationCenter notifications_;
    BLECentralService bluetooth_;
    BLECentralTarget proximityTarget_{bluetooth_};
    ServiceClient serviceClient_;
    // Until the keychain joins: close protection off.
    NoCloseProtectionPassword closeProtection_;
    MacDeviceConfigService configService_;
    AuthService auth_;
    AppLifecycleController lifecycle_;
    AppDelegate delegate_;
};

}  // namespace corvane
