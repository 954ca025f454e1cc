#pragma once

#include "app/AppDelegate.hpp"
#include "app/AppLifecycleController.hpp"
#include "app/NotificationCenter.hpp"
#include "platform/Platform.hpp"
#include "support/Localization.hpp"
#include "support/PreferencesStore.hpp"

namespace corvane {

// The composition root: owns the one instance of every service of the
// process, in dependency order, and hands each one exactly the collaborators
// it needs. Nothing reaches a service through a global.
class Application {
public:
    static constexpr const char* kTargetType = "pro";

    Application(Platform platform, PreferencesStore& preferences, Localization localization);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The launch sequence, once the event loop runs.
    void launch() { delegate_.applicationDidFinishLaunching(); }

    Platform& platform() { return platform_; }
    PreferencesStore& preferences() { return preferences_; }
    NotificationCenter& notificationCenter() { return notifications_; }
    const Localization& localization() const { return localization_; }
    AppLifecycleController& lifecycle() { return lifecycle_; }
    AppDelegate& delegate() { return delegate_; }

private:
    Platform platform_;
    PreferencesStore& preferences_;
    Localization localization_;
    NotificationCenter notifications_;
    AppLifecycleController lifecycle_;
    AppDelegate delegate_;
};

}  // namespace corvane
