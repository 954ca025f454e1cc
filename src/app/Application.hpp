#pragma once

#include <string>

#include "app/AppDelegate.hpp"
#include "app/AppLifecycleController.hpp"
#include "app/BLECentralPhoneVerification.hpp"
#include "app/BLECentralTarget.hpp"
#include "app/LifecycleServiceStarter.hpp"
#include "app/MacDeviceConfigSync.hpp"
#include "app/RemoteLockTarget.hpp"
#include "app/StartList.hpp"
#include "events/NotificationCenter.hpp"
#include "lock/AutoLockController.hpp"
#include "lock/AutoLockSettings.hpp"
#include "lock/AutoUnlockController.hpp"
#include "lock/CloseProtection.hpp"
#include "lock/LockCountdownHUDController.hpp"
#include "lock/LoggingLockCountdownView.hpp"
#include "lock/PasswordItem.hpp"
#include "lock/ScreenUnlocker.hpp"
#include "lock/SessionLockObserver.hpp"
#include "lock/ThresholdSettings.hpp"
#include "lock/TrustedNetworkSettings.hpp"
#include "platform/Platform.hpp"
#include "proximity/BLECentralService.hpp"
#include "service/AuthService.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/NoPushTokenSender.hpp"
#include "service/ServiceClient.hpp"
#include "support/Localization.hpp"
#include "support/PreferencesStore.hpp"
#include "ui/ConnectionViewModel.hpp"
#include "ui/LockMenuModel.hpp"

namespace corvane {

// The composition root: owns the one instance of every subsystem of the
// process, builds each one complete with its collaborators, in dependency
// order, and starts them from one ordered list. Nothing reaches a subsystem
// through a global, and nothing is wired in after construction.
//
// Adding a subsystem: its folder, its member below (after what it needs)
// and its entry in startSequence() when it starts with the login.
class Application {
  public:
    static constexpr const char* kTargetType = "pro";

    // The service's base URL comes from the build or CORVANE_SERVICE_URL
    // unless the caller names one (the demo's embedded service). Without a
    // countdown view of the toolkit's, the countdown is logged.
    Application(Platform platform, PreferencesStore& preferences, Localization localization,
                ServiceEndpoint endpoint, LockCountdownView* countdownView = nullptr);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The launch sequence, once the event loop runs.
    void launch() { delegate_.applicationDidFinishLaunching(); }

    // What the login window offers: create an account (or log in) and, once
    // that succeeds, run the start sequence as a launch with a user does.
    // The completion gets the account's outcome.
    void createAccount(const std::string& name, const std::string& email,
                       const std::string& password, AuthService::Completion completion);
    void logIn(const std::string& email, const std::string& password,
               AuthService::Completion completion);
    void logOut() { auth_.logout(); }

    Platform& platform() { return platform_; }
    PreferencesStore& preferences() { return preferences_; }
    NotificationCenter& notificationCenter() { return notifications_; }
    const Localization& localization() const { return localization_; }
    AppDelegate& delegate() { return delegate_; }
    CloseProtection& closeProtection() { return closeProtection_; }
    ThresholdSettings& thresholdSettings() { return thresholdSettings_; }
    // Where the settings save the session password that unlocks the screen.
    AutoUnlockController& autoUnlock() { return autoUnlock_; }

    // What the interface's models are built on; the toolkit owns the models.
    ConnectionViewModel::Collaborators connectionViewModelCollaborators();
    LockMenuModel::Collaborators lockMenuCollaborators(LockPopoverHost& host);

  private:
    // The subsystems that start once a user is logged in, in their order:
    // configuration sync, auto-lock, auto-unlock, tamper signals, the system
    // monitor, peripheral batteries, the session lock observer, intrusion
    // detection. Registration with the service follows them.
    StartList startSequence();
    // What runs at every launch, before the sequence above.
    StartList launchSteps();
    AuthService::Completion startingOnSuccess(AuthService::Completion completion);

    Platform platform_;
    PreferencesStore& preferences_;
    Localization localization_;
    NotificationCenter notifications_;
    BLECentralService bluetooth_;
    BLECentralTarget proximityTarget_{bluetooth_};
    BLECentralPhoneVerification phoneVerification_{bluetooth_, platform_.loop};
    // The owner's passwords in the secret store: the session password that
    // unlocks the screen, and the close-protection password that also
    // confirms a remote unlock.
    PasswordItem sessionPassword_{platform_.keychain, Keychain::sessionPasswordService,
                                  platform_.host.loginName()};
    PasswordItem closeProtectionPassword_{platform_.keychain, Keychain::closeProtectionService,
                                          platform_.host.loginName()};
    ServiceClient serviceClient_;
    // Quitting lets the delegate's next termination through, and the
    // delegate is built last: nothing quits before the event loop runs.
    CloseProtection closeProtection_;
    // Until the status reports join: the push token stays pending.
    NoPushTokenSender pushToken_;
    // Carried out by the lock controllers, built further down once the
    // configuration they read exists; nothing calls them before the poll runs.
    RemoteLockTarget remoteRequests_{autoLock_, autoUnlock_};
    MacDeviceConfigService configService_;
    MacDeviceConfigSync configSync_{configService_};
    AutoLockSettings autoLockSettings_;
    ThresholdSettings thresholdSettings_;
    TrustedNetworkSettings trustedNetworks_;
    // The countdown of a process that shows no panel.
    LoggingLockCountdownView loggedCountdown_;
    LockCountdownHUDController countdown_;
    SessionLockObserver sessionLock_;
    AutoLockController autoLock_;
    ScreenUnlocker unlocker_{platform_.loop, platform_.screen, platform_.keyboard,
                             sessionPassword_};
    AutoUnlockController autoUnlock_;
    AuthService auth_;
    AppLifecycleController lifecycle_;
    LifecycleServiceStarter serviceStarter_{lifecycle_};
    AppDelegate delegate_;
};

}  // namespace corvane
