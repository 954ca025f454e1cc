#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "events/ProximityState.hpp"
#include "service/ThresholdUpdateResult.hpp"
#include "support/L10nKey.hpp"
#include "support/Signal.hpp"
#include "support/WeakGuard.hpp"
#include "ui/PairedMobileDevicesListModel.hpp"

namespace corvane {

class AuthService;
class CloseProtectionPasswordSource;
class Localization;
class MacDeviceConfigService;
class PasswordItem;
class Preferences;
class ServiceStarter;

// The state behind the main window and the settings, onboarding and
// calibration windows, and the one place the interface starts account
// operations and the background services from. Views read the fields and
// call the operations; they never reach the services themselves.
//
// Every field but the target type is observable through `changed`, one
// signal naming the field, fired after the field took a different value
// (setting a field to what it holds says nothing). One signal rather than
// one per field: a toolkit binding connects once and turns each Field into
// its own property notification with one switch, and a new field needs no
// new connection anywhere.
//
// Everything here runs on the main loop, where the core delivers its
// notifications and completions. Main thread only.
class ConnectionViewModel {
  public:
    enum class Field {
        isLoggedIn,
        userName,
        isRegistered,
        isBluetoothOn,
        proximityState,
        currentRSSI,
        currentRawRSSI,
        statusMessage,
        loginErrorMessage,
        pairedPeripheralUUID,
        lastAuthCheckPassed,
        lastAuthCheckReason,
        hasSavedUnlockPassword,
        hasCloseProtection,
        requireUnlockConfirmation,
        supervisionEnabled,
        requirePasswordForSupervision,
    };

    struct Collaborators {
        NotificationCenter& notifications;
        Preferences& defaults;
        const Localization& localization;
        AuthService& auth;
        MacDeviceConfigService& config;
        ServiceStarter& services;
        // The saved session password, typed on the lock screen.
        PasswordItem& sessionPassword;
        CloseProtectionPasswordSource& closeProtection;
    };

    // Takes its first values from the preferences, asks the secret store
    // which passwords exist (both read false until it answers), starts
    // listening, and starts the services when a user is logged in.
    ConnectionViewModel(std::string targetType, Collaborators collaborators);
    ConnectionViewModel(const ConnectionViewModel&) = delete;
    ConnectionViewModel& operator=(const ConnectionViewModel&) = delete;

    Signal<Field> changed;

    // --- fields ---
    const std::string& targetType() const { return targetType_; }
    bool isLoggedIn() const { return isLoggedIn_; }
    const std::string& userName() const { return userName_; }
    bool isRegistered() const { return isRegistered_; }
    bool isBluetoothOn() const { return isBluetoothOn_; }
    ProximityState proximityState() const { return proximityState_; }
    std::optional<double> currentRSSI() const { return currentRSSI_; }
    std::optional<double> currentRawRSSI() const { return currentRawRSSI_; }
    const std::string& statusMessage() const { return statusMessage_; }
    const std::string& loginErrorMessage() const { return loginErrorMessage_; }
    const std::optional<std::string>& pairedPeripheralUUID() const { return pairedPeripheralUUID_; }
    std::optional<bool> lastAuthCheckPassed() const { return lastAuthCheckPassed_; }
    const std::optional<std::string>& lastAuthCheckReason() const { return lastAuthCheckReason_; }
    bool hasSavedUnlockPassword() const { return hasSavedUnlockPassword_; }
    bool hasCloseProtection() const { return hasCloseProtection_; }
    bool requireUnlockConfirmation() const { return requireUnlockConfirmation_; }
    bool supervisionEnabled() const { return supervisionEnabled_; }
    bool requirePasswordForSupervision() const { return requirePasswordForSupervision_; }

    // --- account ---
    // Each shows the progress line in loginErrorMessage until the service
    // answers; a success logs in and starts the services, a failure shows
    // the service's message ("Error" when it is missing or empty). Without
    // a usable service address the form says so and nothing is sent.
    void login(const std::string& email, const std::string& password);
    // A confirmation that differs from the password is told at once and
    // nothing is sent.
    void registerAccount(const std::string& name, const std::string& email,
                         const std::string& password, const std::string& passwordConfirm);
    // Spaces and tabs around the code are dropped; inner ones are kept.
    void redeemPairingCode(std::string_view code);
    // The message belongs to the form it answered: another form shown
    // starts without it.
    void dismissLoginError();
    void logout();

    // Starts the services for this view model's target type and follows the
    // registration's result into the status line.
    void startServices();

    // The thresholds upload, with its password gate and its conflict
    // question; see MacDeviceConfigService::uploadThresholds.
    void applyThresholds(double lock, double unlock, bool force,
                         std::function<void(ThresholdUpdateResult)> completion = {},
                         std::function<void(bool wentAhead)> gated = {});

    // The supervision switch: asks to switch it the other way; the field
    // follows only when the change went through.
    void toggleSupervision();

    // Asks the secret store again which passwords exist (after the settings
    // saved or removed one).
    void refreshSavedPasswords();

    // The account's phones, for the main window's list and the paired
    // phone's detail. Loaded when a view asks.
    PairedMobileDevicesListModel& phones() { return phones_; }

    static std::string_view trimmedPairingCode(std::string_view code);

  private:
    void subscribe();
    // Shows the progress line; false (with the reason shown instead) when
    // no request can be sent at all.
    bool startingAccountRequest();
    // The completion of an account operation: the service's outcome.
    std::function<void(std::optional<std::string> displayName,
                       std::optional<std::string> errorMessage)>
    accountAnswer();
    void registrationAnswered(std::uint64_t session, bool registered);
    std::string text(L10nKey key) const;

    template <typename T>
    void assign(T& field, T value, Field which) {
        if (field == value) return;
        field = std::move(value);
        changed.emit(which);
    }

    const std::string targetType_;
    Collaborators c_;

    bool isLoggedIn_ = false;
    std::string userName_;
    bool isRegistered_ = false;
    bool isBluetoothOn_ = false;
    ProximityState proximityState_ = ProximityState::unknown;
    std::optional<double> currentRSSI_;
    std::optional<double> currentRawRSSI_;
    std::string statusMessage_;
    std::string loginErrorMessage_;
    std::optional<std::string> pairedPeripheralUUID_;
    std::optional<bool> lastAuthCheckPassed_;
    std::optional<std::string> lastAuthCheckReason_;
    bool hasSavedUnlockPassword_ = false;
    bool hasCloseProtection_ = false;
    bool requireUnlockConfirmation_ = false;
    bool supervisionEnabled_ = false;
    bool requirePasswordForSupervision_ = false;

    PairedMobileDevicesListModel phones_;
    std::vector<Subscription> subscriptions_;
    // Counts the starts of the services and the logouts: a registration
    // result that an earlier session was waiting for changes nothing.
    std::uint64_t session_ = 0;
    WeakGuard guard_;
};

}  // namespace corvane
