#include "ui/ConnectionViewModel.hpp"

#include "events/NotificationNames.hpp"
#include "lock/PasswordItem.hpp"
#include "service/AuthService.hpp"
#include "service/CloseProtectionPasswordSource.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/ServiceEndpoint.hpp"
#include "support/Localization.hpp"
#include "support/Preferences.hpp"
#include "ui/ServiceStarter.hpp"

namespace corvane {

ConnectionViewModel::ConnectionViewModel(std::string targetType, Collaborators collaborators)
    : targetType_(std::move(targetType)),
      c_(collaborators),
      phones_({c_.notifications, c_.defaults, c_.localization, c_.config}) {
    isLoggedIn_ = c_.defaults.integer(MacDeviceConfigService::userIdKey, 0) > 0;
    requireUnlockConfirmation_ = c_.config.cachedRequireUnlockConfirmation();
    supervisionEnabled_ = c_.config.cachedSupervisionEnabled();
    requirePasswordForSupervision_ = c_.config.cachedRequirePasswordForSupervision();
    refreshSavedPasswords();
    subscribe();
    if (isLoggedIn_) startServices();
}

std::string ConnectionViewModel::text(L10nKey key) const {
    return c_.localization.text(key);
}

void ConnectionViewModel::refreshSavedPasswords() {
    // Only whether each exists is kept; the text is wiped with the answer.
    c_.sessionPassword.load(guard_([this](std::optional<SecretText> password) {
        assign(hasSavedUnlockPassword_, password.has_value(), Field::hasSavedUnlockPassword);
    }));
    c_.closeProtection.loadCloseProtectionPassword(
        guard_([this](std::optional<SecretText> password) {
            assign(hasCloseProtection_, password.has_value(), Field::hasCloseProtection);
        }));
}

// A value that is missing or of another type empties an optional field; the
// other fields keep their value, since none of their values means "unknown".
void ConnectionViewModel::subscribe() {
    const auto on = [this](std::string_view name, auto handler) {
        subscriptions_.push_back(c_.notifications.subscribe(
            name, [handler](const Notification& n) { handler(n.payload); }));
    };
    on(notification::proximityChanged, [this](const NotificationPayload& p) {
        if (const auto state = p.stateValue(payload::state)) {
            assign(proximityState_, *state, Field::proximityState);
        }
    });
    on(notification::rssiUpdated, [this](const NotificationPayload& p) {
        assign(currentRSSI_, p.doubleValue(payload::rssi), Field::currentRSSI);
        assign(currentRawRSSI_, p.doubleValue(payload::rawRssi), Field::currentRawRSSI);
    });
    on(notification::peripheralLost, [this](const NotificationPayload&) {
        assign(currentRSSI_, std::optional<double>(), Field::currentRSSI);
        assign(currentRawRSSI_, std::optional<double>(), Field::currentRawRSSI);
    });
    on(notification::bluetoothStateChanged, [this](const NotificationPayload& p) {
        if (const auto powered = p.boolValue(payload::poweredOn)) {
            assign(isBluetoothOn_, *powered, Field::isBluetoothOn);
        }
    });
    on(notification::peripheralUUIDChanged, [this](const NotificationPayload& p) {
        const auto uuid = p.stringValue(payload::peripheralUUID);
        assign(pairedPeripheralUUID_, uuid ? std::optional<std::string>(*uuid) : std::nullopt,
               Field::pairedPeripheralUUID);
    });
    on(notification::requireUnlockConfirmationChanged, [this](const NotificationPayload& p) {
        if (const auto require = p.boolValue(payload::require)) {
            assign(requireUnlockConfirmation_, *require, Field::requireUnlockConfirmation);
        }
    });
    on(notification::supervisionConfigChanged, [this](const NotificationPayload& p) {
        if (const auto enabled = p.boolValue(payload::enabled)) {
            assign(supervisionEnabled_, *enabled, Field::supervisionEnabled);
        }
        if (const auto require = p.boolValue(payload::requirePassword)) {
            assign(requirePasswordForSupervision_, *require, Field::requirePasswordForSupervision);
        }
    });
    on(notification::authCheckCompleted, [this](const NotificationPayload& p) {
        const auto reason = p.stringValue(payload::reason);
        assign(lastAuthCheckPassed_, p.boolValue(payload::authenticated),
               Field::lastAuthCheckPassed);
        assign(lastAuthCheckReason_, reason ? std::optional<std::string>(*reason) : std::nullopt,
               Field::lastAuthCheckReason);
    });
}

std::function<void(std::optional<std::string>, std::optional<std::string>)>
ConnectionViewModel::accountAnswer() {
    return guard_(
        [this](std::optional<std::string> displayName, std::optional<std::string> errorMessage) {
            if (!displayName) {
                // An empty message would leave the form without any answer.
                if (!errorMessage || errorMessage->empty()) {
                    errorMessage = text(L10nKey("auth.error.generic"));
                }
                assign(loginErrorMessage_, std::move(*errorMessage), Field::loginErrorMessage);
                return;
            }
            assign(userName_, std::move(*displayName), Field::userName);
            assign(isLoggedIn_, true, Field::isLoggedIn);
            assign(loginErrorMessage_, std::string(), Field::loginErrorMessage);
            startServices();
        });
}

namespace {

// AuthService's completion, handed on as its two texts.
template <typename Answer>
auto outcomeTo(Answer answer) {
    return [answer = std::move(answer)](AuthService::Outcome outcome) mutable {
        answer(std::move(outcome.displayName), std::move(outcome.errorMessage));
    };
}

}  // namespace

bool ConnectionViewModel::startingAccountRequest() {
    // The service would never answer: nothing is sent to an unusable URL.
    if (!ServiceEndpoint(c_.auth.baseURL()).isUsable()) {
        assign(loginErrorMessage_, text(L10nKey("service.error.no_address")),
               Field::loginErrorMessage);
        return false;
    }
    assign(loginErrorMessage_, text(L10nKey("connection.status.connecting")),
           Field::loginErrorMessage);
    return true;
}

void ConnectionViewModel::login(const std::string& email, const std::string& password) {
    if (!startingAccountRequest()) return;
    c_.auth.login(email, password, outcomeTo(accountAnswer()));
}

void ConnectionViewModel::registerAccount(const std::string& name, const std::string& email,
                                          const std::string& password,
                                          const std::string& passwordConfirm) {
    if (password != passwordConfirm) {
        assign(loginErrorMessage_, text(L10nKey("auth.error.password_mismatch")),
               Field::loginErrorMessage);
        return;
    }
    if (!startingAccountRequest()) return;
    c_.auth.registerAccount(name, email, password, outcomeTo(accountAnswer()));
}

std::string_view ConnectionViewModel::trimmedPairingCode(std::string_view code) {
    constexpr std::string_view blanks = " \t";
    const auto first = code.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return code.substr(first, code.find_last_not_of(blanks) - first + 1);
}

void ConnectionViewModel::redeemPairingCode(std::string_view code) {
    if (!startingAccountRequest()) return;
    c_.auth.redeemPairingCode(std::string(trimmedPairingCode(code)), outcomeTo(accountAnswer()));
}

void ConnectionViewModel::dismissLoginError() {
    assign(loginErrorMessage_, std::string(), Field::loginErrorMessage);
}

void ConnectionViewModel::logout() {
    ++session_;
    c_.auth.logout();
    phones_.clear();
    assign(isLoggedIn_, false, Field::isLoggedIn);
    assign(isRegistered_, false, Field::isRegistered);
    assign(proximityState_, ProximityState::unknown, Field::proximityState);
    assign(currentRSSI_, std::optional<double>(), Field::currentRSSI);
    assign(statusMessage_, std::string(), Field::statusMessage);
    assign(loginErrorMessage_, std::string(), Field::loginErrorMessage);
}

void ConnectionViewModel::startServices() {
    const std::uint64_t session = ++session_;
    assign(statusMessage_, text(L10nKey("connection.status.scanning")), Field::statusMessage);
    c_.services.startServices(targetType_, guard_([this, session](bool registered) {
                                  registrationAnswered(session, registered);
                              }));
}

void ConnectionViewModel::registrationAnswered(std::uint64_t session, bool registered) {
    if (session != session_) return;
    assign(isRegistered_, registered, Field::isRegistered);
    if (registered) {
        assign(statusMessage_, text(L10nKey("connection.status.scanning")), Field::statusMessage);
    } else if (c_.config.macDeviceId() < 1) {
        // Without any earlier registration nothing of the device record
        // works until one succeeds; with one, the computer carries on.
        assign(statusMessage_, text(L10nKey("connection.status.offline_pending_register")),
               Field::statusMessage);
    }
}

void ConnectionViewModel::applyThresholds(double lock, double unlock, bool force,
                                          std::function<void(ThresholdUpdateResult)> completion,
                                          std::function<void(bool wentAhead)> gated) {
    c_.config.uploadThresholds(lock, unlock, force, std::move(completion), std::move(gated));
}

void ConnectionViewModel::toggleSupervision() {
    const bool wanted = !supervisionEnabled_;
    c_.config.setSupervisionEnabledFromMac(wanted, guard_([this, wanted](bool changed) {
                                               if (changed) {
                                                   assign(supervisionEnabled_, wanted,
                                                          Field::supervisionEnabled);
                                               }
                                           }));
}

}  // namespace corvane
