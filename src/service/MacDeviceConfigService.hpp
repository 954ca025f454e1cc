#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/ConfigurationFlags.hpp"
#include "service/ConfigurationPoll.hpp"
#include "service/DeviceRecord.hpp"
#include "service/DeviceRegistration.hpp"
#include "service/DeviceReports.hpp"
#include "service/KeychainCachedSecret.hpp"
#include "service/PairedMobilesClient.hpp"
#include "service/ProximityConfiguration.hpp"
#include "service/RemoteRequestHandler.hpp"
#include "service/ServiceClient.hpp"
#include "service/ThresholdsClient.hpp"
#include "service/TrustedNetworksClient.hpp"

namespace corvane {

class CloseProtectionGate;
class ConfigurationConsumer;
class Keychain;
class Localization;
class NotificationCenter;
class Preferences;
class Prompts;
class ProximityTarget;
class PushTokenSender;
class RemoteRequestTarget;
class SystemIdentity;

// This computer's side of its device record on the service, and the one
// object the rest of the application asks about it: registration, the
// configuration poll with its cache, the behaviour flags, the account's
// phones, the thresholds upload, the trusted-network records, the owner's
// remote requests and the reports to the service. Each of those is a small
// class of its own; this one builds them, joins them and passes calls on.
//
// Each configuration reply reaches, in this order: the thresholds stamp,
// the flags, the remote requests, the consumers given at construction, then
// the phone's cache and the Bluetooth central.
//
// Main thread only.
class MacDeviceConfigService final {
  public:
    struct Collaborators {
        ServiceClient& client;
        Preferences& defaults;
        NotificationCenter& notifications;
        RunLoop& loop;
        SystemIdentity& identity;
        Prompts& prompts;
        const Localization& localization;
        CloseProtectionGate& closeProtection;
        // The Bluetooth central, which follows the configured phone.
        ProximityTarget& target;
        // Asked before each poll to deliver a push token still pending.
        PushTokenSender& pushToken;
        // Carries out what the owner asks for from the phone.
        RemoteRequestTarget& remoteRequests;
        // Keeps the session token and the phone's shared secret, under the
        // user's login name.
        Keychain& keychain;
        std::string loginName;
        // Further consumers of each reply, after the flags and before the
        // phone is cached, in their order.
        std::vector<ConfigurationConsumer*> replyConsumers = {};
    };

    static constexpr std::string_view userIdKey = DeviceRecord::userIdKey;
    static constexpr std::string_view macDeviceIdKey = DeviceRecord::macDeviceIdKey;
    // Where earlier versions kept the two secrets; read only to move them
    // into the secret store.
    static constexpr std::string_view legacySessionTokenKey = DeviceRecord::sessionToken.legacyKey;
    static constexpr std::string_view legacySharedSecretKey =
        ProximityConfiguration::sharedSecret.legacyKey;
    static constexpr std::string_view cachedPeripheralUUIDKey =
        ProximityConfiguration::peripheralUUIDKey;
    static constexpr std::string_view cachedLockThresholdKey =
        ProximityConfiguration::lockThresholdKey;
    static constexpr std::string_view cachedUnlockThresholdKey =
        ProximityConfiguration::unlockThresholdKey;
    static constexpr std::string_view cachedRequireUnlockConfirmationKey =
        ConfigurationFlags::requireUnlockConfirmationKey;
    static constexpr std::string_view cachedSupervisionEnabledKey =
        ConfigurationFlags::supervisionEnabledKey;
    static constexpr std::string_view cachedRequirePasswordForSupervisionKey =
        ConfigurationFlags::requirePasswordForSupervisionKey;
    static constexpr std::string_view thresholdsUpdatedAtKey = ThresholdsClient::updatedAtKey;
    static constexpr std::string_view thresholdsRequirePasswordKey =
        ThresholdsClient::requirePasswordKey;
    static constexpr double syncInterval = ConfigurationPoll::syncInterval;

    explicit MacDeviceConfigService(Collaborators collaborators);
    MacDeviceConfigService(const MacDeviceConfigService&) = delete;
    MacDeviceConfigService& operator=(const MacDeviceConfigService&) = delete;

    const std::string& baseURL() const { return client_.baseURL(); }
    std::int64_t macDeviceId() const { return record_.macDeviceId(); }
    std::int64_t userId() const { return record_.userId(); }

    // --- secrets ------------------------------------------------------------
    // Moves the session token and the shared secret out of the preferences
    // into the secret store, if an earlier version left them there, and
    // loads them from it. Run at every launch, logged in or not, and again
    // by start(); a secret already in memory is not asked for again.
    void loadSecrets();

    // --- sync ---------------------------------------------------------------
    // Loads the secrets, applies the cached configuration (and scans again
    // for a phone a logout stopped), polls once and starts the 3 s timer.
    // The poll carries no secret and does not wait for them: the central
    // gets the shared secret when the store answers, and a write that must
    // carry the token waits for it.
    void start();
    // Logout: the timer and the Bluetooth scan stop; replies still in flight
    // are dropped and no poll is sent until the next start. Device id, token,
    // shared secret and caches stay, in memory and in the store.
    void stopSync() { poll_.stop(); }
    bool isSyncing() const { return poll_.isSyncing(); }
    void fetchConfig() { poll_.fetch(); }
    void registerMac(const std::string& targetType, const std::string& name,
                     const std::string& appVersion, std::function<void(bool)> completion) {
        registration_.registerMac(targetType, name, appVersion, std::move(completion));
    }
    void sendPendingPushToken();

    // --- reports ------------------------------------------------------------
    // The screen's lock status, "locked" or "unlocked".
    void reportStatus(std::string_view status);
    void reportCaptureResult(const std::string& requestedAt, bool success,
                             const std::optional<std::string>& reason = std::nullopt) {
        reports_.reportCaptureResult(requestedAt, success, reason);
    }
    void reportUnlockResult(bool success, const std::optional<std::string>& reason = std::nullopt) {
        reports_.reportUnlockResult(success, reason);
    }
    void reportSupervisionResult(bool success,
                                 const std::optional<std::string>& reason = std::nullopt) {
        reports_.reportSupervisionResult(success, reason);
    }

    // --- flags --------------------------------------------------------------
    bool cachedRequireUnlockConfirmation() const { return flags_.requireUnlockConfirmation(); }
    bool cachedSupervisionEnabled() const { return flags_.supervisionEnabled(); }
    bool cachedRequirePasswordForSupervision() const {
        return flags_.requirePasswordForSupervision();
    }
    void setRequireUnlockConfirmation(bool value) { flags_.setRequireUnlockConfirmation(value); }
    void setRequirePasswordForSupervision(bool value) {
        flags_.setRequirePasswordForSupervision(value);
    }
    void setSupervisionEnabled(bool value) { flags_.setSupervisionEnabled(value); }
    void setSupervisionEnabledFromMac(bool enabled, std::function<void(bool changed)> done = {}) {
        flags_.setSupervisionEnabledFromMac(enabled, std::move(done));
    }

    // --- phones, thresholds, trusted networks -------------------------------
    void listMobiles(std::function<void(std::vector<PairedMobileDevice>)> completion) {
        phones_.list(std::move(completion));
    }
    void setPairedMobile(std::int64_t mobileDeviceId, std::function<void(bool)> completion) {
        phones_.setPaired(mobileDeviceId, std::move(completion));
    }
    void deleteMobile(std::int64_t mobileDeviceId, std::function<void(bool)> completion) {
        phones_.remove(mobileDeviceId, std::move(completion));
    }
    // After deleting a phone: stop following it if this desktop did.
    void forgetDeletedPhone(std::string_view blePeripheralUUID) {
        proximity_.forgetPhone(blePeripheralUUID);
    }
    void uploadThresholds(double lock, double unlock, bool force,
                          std::function<void(ThresholdUpdateResult)> completion = {},
                          std::function<void(bool wentAhead)> gated = {}) {
        thresholds_.upload(lock, unlock, force, std::move(completion), std::move(gated));
    }
    void listTrustedNetworks(std::function<void(std::vector<std::string>)> completion) {
        trustedNetworks_.list(std::move(completion));
    }
    void addTrustedNetwork(const std::string& ssid) { trustedNetworks_.add(ssid); }
    void deleteTrustedNetwork(const std::string& ssid) { trustedNetworks_.remove(ssid); }
    // The records themselves, for the trusted-network settings that keep
    // the local list.
    TrustedNetworksClient& trustedNetworkRecords() { return trustedNetworks_; }

  private:
    std::vector<ConfigurationConsumer*> consumersInOrder(
        const std::vector<ConfigurationConsumer*>& replyConsumers);

    ServiceClient& client_;
    PushTokenSender& pushToken_;
    KeychainCachedSecret sessionToken_;
    KeychainCachedSecret sharedSecret_;
    DeviceRecord record_;
    DeviceRegistration registration_;
    ConfigurationFlags flags_;
    ThresholdsClient thresholds_;
    ProximityConfiguration proximity_;
    DeviceReports reports_;
    RemoteRequestHandler remoteRequests_;
    ConfigurationPoll poll_;
    PairedMobilesClient phones_;
    TrustedNetworksClient trustedNetworks_;
};

}  // namespace corvane
