/*
 * Builds every subsystem in the constructor's initializer list, which runs in member declaration
 * order, so each collaborator passed to a subsystem is either already built or only held. Several
 * lambdas capture this and reach members declared later, such as the delegate and the
 * configuration service, so none of them may run before construction ends. The two start lists tie
 * the subsystems' starts to the lifecycle controller and the delegate. Creating an account or
 * logging in reruns the start sequence when the outcome carries a display name.
 */
#include "app/Application.hpp"

namespace corvane {

Application::Application(Platform platform, PreferencesStore& preferences,
                         Localization localization, ServiceEndpoint endpoint,
                         LockCountdownView* countdownView)
    : platform_(platform),
      preferences_(preferences),
      localization_(std::move(localization)),
      bluetooth_(platform.bluetooth, notifications_, platform.loop, platform.clock),
      serviceClient_(platform.http, std::move(endpoint)),
      closeProtection_(CloseProtection::Collaborators{
          closeProtectionPassword_, platform.prompts, localization_, platform.shell,
          [this] { delegate_.allowNextTermination = true; }}),
      configService_(MacDeviceConfigService::Collaborators{
          serviceClient_, preferences.standard(), notifications_, platform.loop, platform.identity,
          platform.prompts, localization_, closeProtection_.gate(), proximityTarget_, pushToken_,
          remoteRequests_, platform.keychain, platform.host.loginName()}),
      autoLockSettings_(preferences.standard()),
      thresholdSettings_(preferences.standard()),
      trustedNetworks_(preferences.standard(), platform.wifi,
                       configService_.trustedNetworkRecords(), platform.loop),
      countdown_(platform.loop, platform.clock, countdownView ? *countdownView : loggedCountdown_),
      sessionLock_(platform.screen,
                   [this](std::string_view status) { configService_.reportStatus(status); }),
      autoLock_(AutoLockController::Collaborators{
          notifications_, platform.loop, platform.clock, platform.screen, platform.applications,
          platform.camera, autoLockSettings_, countdown_, sessionLock_, trustedNetworks_,
          [this] { return configService_.cachedSupervisionEnabled(); }}),
      autoUnlock_(AutoUnlockController::Collaborators{
          notifications_, platform.clock, platform.screen, phoneVerification_, unlocker_,
          sessionPassword_, closeProtectionPassword_}),
      auth_(serviceClient_, preferences.standard(), localization_, configService_),
      lifecycle_(preferences.standard(), platform.host, startSequence(), configSync_),
      delegate_(AppDelegate::Collaborators{platform.instances, platform.shell, platform.push,
                                           lifecycle_, preferences.standard(), configSync_,
                                           launchSteps()}) {
    // Set before launch, so the launch steps and the lifecycle start both receive the target type.
    delegate_.targetType = kTargetType;
    // The shell quits only when the delegate answers terminateNow, and that happens once for each
    // time close protection's quit callback sets allowNextTermination.
    platform_.shell.setTerminationPolicy(
        [this] { return delegate_.applicationShouldTerminate() == TerminateReply::terminateNow; });
}

// The delegate runs this one step at every launch, and the step ignores the target type.
StartList Application::launchSteps() {
    return {
        // Logged in or not, the secrets leave the preferences file.
        {[this](const std::string&) { configService_.loadSecrets(); }},
    };
}

// Four steps run in this order, and only auto-unlock uses the target type. No step sets loggedAs,
// so the lifecycle controller logs none of them.
StartList Application::startSequence() {
    return {
        {[this](const std::string&) { configService_.start(); }},
        {[this](const std::string&) { autoLock_.start(); }},
        {[this](const std::string& targetType) { autoUnlock_.start(targetType); }},
        {[this](const std::string&) { sessionLock_.start(); }},
    };
}

// The service starter passed here runs the lifecycle controller's start and hands it the view
// model's registration callback.
ConnectionViewModel::Collaborators Application::connectionViewModelCollaborators() {
    return {
        notifications_, preferences_.standard(), localization_,    auth_,
        configService_, serviceStarter_,         sessionPassword_, closeProtection_,
    };
}

// The popover host comes from the caller; every other collaborator is a member of this object.
LockMenuModel::Collaborators Application::lockMenuCollaborators(LockPopoverHost& host) {
    return {
        notifications_,  preferences_.standard(), localization_, configService_,
        remoteRequests_, closeProtection_,        host,
    };
}

AuthService::Completion Application::startingOnSuccess(AuthService::Completion completion) {
    return [this, completion = std::move(completion)](AuthService::Outcome outcome) {
        // Success means the outcome carries a display name. The flag is read before the outcome is
        // moved into the caller's completion.
        const bool loggedIn = outcome.displayName.has_value();
        if (completion) completion(std::move(outcome));
        // The caller's completion runs first and the start sequence after it; a failed outcome
        // starts nothing.
        if (loggedIn) lifecycle_.start(delegate_.targetType);
    };
}

void Application::createAccount(const std::string& name, const std::string& email,
                                const std::string& password, AuthService::Completion completion) {
    // Account creation and login wrap their completions the same way, so both start the services
    // only on success.
    auth_.registerAccount(name, email, password, startingOnSuccess(std::move(completion)));
}

void Application::logIn(const std::string& email, const std::string& password,
                        AuthService::Completion completion) {
    auth_.login(email, password, startingOnSuccess(std::move(completion)));
}

}  // namespace corvane
