#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/StartSteps.hpp"
#include "service/PairedMobileDevice.hpp"
#include "service/ServiceClient.hpp"
#include "service/ThresholdUpdateResult.hpp"
#include "support/L10nKey.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class CloseProtectionPasswordSource;
class Localization;
class NotificationCenter;
class Preferences;
class Prompts;
class ProximityTarget;
class PushTokenSender;
class RemoteRequestHandler;
class SystemIdentity;

// This computer's side of its device record on the service: registration,
// the configuration poll every 3 s and its cache in the preferences (so the
// desktop keeps working offline and across restarts), the behaviour flags,
// the account's phones, the thresholds upload and the trusted-network
// records. Replies arrive on the main run loop and are handled there, so two
// overlapping polls are handled one after the other, never interleaved.
//
// Main thread only.
class MacDeviceConfigService final : public ConfigurationSync {
public:
    struct Collaborators {
        ServiceClient& client;
        Preferences& defaults;
        NotificationCenter& notifications;
        RunLoop& loop;
        SystemIdentity& identity;
        Prompts& prompts;
        const Localization& localization;
        CloseProtectionPasswordSource& closeProtection;
        // The Bluetooth central; may join later through setProximityTarget.
        ProximityTarget* target = nullptr;
    };

    static constexpr std::string_view userIdKey = "corvane.userId";
    static constexpr std::string_view macDeviceIdKey = "corvane.macDeviceId";
    static constexpr std::string_view sessionTokenKey = "corvane.sessionToken";
    static constexpr std::string_view cachedPeripheralUUIDKey = "corvane.cachedPeripheralUUID";
    static constexpr std::string_view cachedLockThresholdKey = "corvane.cachedLockThreshold";
    static constexpr std::string_view cachedUnlockThresholdKey = "corvane.cachedUnlockThreshold";
    static constexpr std::string_view cachedSharedSecretKey = "corvane.cachedSharedSecret";
    static constexpr std::string_view cachedRequireUnlockConfirmationKey =
        "corvane.cachedRequireUnlockConfirmation";
    static constexpr std::string_view cachedSupervisionEnabledKey =
        "corvane.cachedSupervisionEnabled";
    static constexpr std::string_view cachedRequirePasswordForSupervisionKey =
        "corvane.cachedRequirePasswordForSupervision";
    static constexpr std::string_view thresholdsUpdatedAtKey = "corvane.thresholdsUpdatedAt";
    // Owned by the threshold settings; read here for the upload's gate.
    static constexpr std::string_view thresholdsRequirePasswordKey =
        "corvane.thresholds.requirePassword";

    static constexpr double syncInterval = 3.0;  // seconds
    static constexpr double defaultLockThreshold = -75.0;
    static constexpr double defaultUnlockThreshold = -60.0;

    explicit MacDeviceConfigService(Collaborators collaborators);
    ~MacDeviceConfigService() override;
    MacDeviceConfigService(const MacDeviceConfigService&) = delete;
    MacDeviceConfigService& operator=(const MacDeviceConfigService&) = delete;

    const std::string& baseURL() const { return c_.client.baseURL(); }

    // Later parts join here: remote requests (reply step 5) and the push
    // token (before each poll). Without them those steps do nothing.
    void setRemoteRequestHandler(RemoteRequestHandler* handler) { remoteRequests_ = handler; }
    void setPushTokenSender(PushTokenSender* sender) { pushTokenSender_ = sender; }
    // The central that follows the configured phone. Until one is set the
    // configuration is cached and announced but drives no scan.
    void setProximityTarget(ProximityTarget* target) { c_.target = target; }

    // --- sync ---------------------------------------------------------------
    // Applies the cached configuration, polls once and starts the 3 s timer.
    void start();
    // Logout: the timer and the Bluetooth scan stop; replies still in flight
    // are dropped and no poll is sent until the next start. Device id, token
    // and caches stay.
    void stopSync();
    bool isSyncing() const { return syncTimer_.isActive(); }
    void registerMac(const std::string& targetType, const std::string& name,
                     const std::string& appVersion, std::function<void(bool)> completion);
    void fetchConfig() override;

    // ConfigurationSync
    void startConfigSync() override { start(); }
    void registerDevice(const std::string& targetType, const std::string& deviceName,
                        const std::string& appVersion,
                        std::function<void(bool success)> completion) override {
        registerMac(targetType, deviceName, appVersion, std::move(completion));
    }
    void sendPendingPushToken() override;

    // --- flags --------------------------------------------------------------
    bool cachedRequireUnlockConfirmation() const;
    bool cachedSupervisionEnabled() const;
    bool cachedRequirePasswordForSupervision() const;
    void setRequireUnlockConfirmation(bool value);
    void setRequirePasswordForSupervision(bool value);
    void setSupervisionEnabled(bool value);
    // The user's own switch on this computer. Switching off while the
    // account demands a password asks for the close-protection password;
    // false when that is not set, cancelled or wrong (nothing changes then).
    bool setSupervisionEnabledFromMac(bool enabled);

    // --- phones, thresholds, trusted networks -------------------------------
    void listMobiles(std::function<void(std::vector<PairedMobileDevice>)> completion);
    void setPairedMobile(std::int64_t mobileDeviceId, std::function<void(bool)> completion);
    void deleteMobile(std::int64_t mobileDeviceId, std::function<void(bool)> completion);
    // False when the change was abandoned at the password gate (no
    // password set, cancelled, wrong); the completion then never runs.
    // Otherwise the completion runs once with the final outcome: after a
    // conflict, with the conflict when the user keeps the service's values,
    // or with the forced upload's result when they overwrite.
    bool uploadThresholds(double lock, double unlock, bool force,
                          std::function<void(ThresholdUpdateResult)> completion = {});
    void listTrustedNetworks(std::function<void(std::vector<std::string>)> completion);
    void addTrustedNetwork(const std::string& ssid);
    void deleteTrustedNetwork(const std::string& ssid);

    // --- shared request functions for the reports of later parts ------------
    bool getJSON(std::string_view path, ServiceClient::Completion completion) {
        return c_.client.getJSON(path, std::move(completion));
    }
    bool postJSON(std::string_view path, const json::Value& body,
                  ServiceClient::Completion completion) {
        return c_.client.postJSON(path, body, std::move(completion));
    }

    std::int64_t macDeviceId() const;
    std::int64_t userId() const;

private:
    struct Alive {};
    // Completions hold the service weakly: a reply that arrives after the
    // service is gone does nothing.
    template <typename F>
    auto guarded(F f) {
        return [weak = std::weak_ptr<Alive>(alive_), f = std::move(f)](auto&&... args) mutable {
            if (weak.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }

    void applyCachedConfiguration();
    void handleConfigReply(const JsonReply& reply, std::int64_t macDeviceId);
    void noteReachability(const JsonReply& reply);
    void setFlag(std::string_view cacheKey, std::string_view member, bool value);
    std::optional<std::string> askCloseProtectionPassword(L10nKey title, L10nKey body);
    void postUpload(double lock, double unlock, bool force,
                    std::function<void(ThresholdUpdateResult)> completion);
    void resolveConflict(const ThresholdUpdateResult& result, double lock, double unlock,
                         std::function<void(ThresholdUpdateResult)> completion);
    void postCallerWrite(std::string_view path, json::Value body,
                         std::function<void(bool)> completion);
    json::Value callerFields() const;
    void postTrustedNetworkChange(std::string_view path, const std::string& ssid);
    std::string hardwareUUIDForRegistration() const;
    template <typename T>
    void completeLater(std::function<void(T)> completion, T value);

    Collaborators c_;
    RemoteRequestHandler* remoteRequests_ = nullptr;
    PushTokenSender* pushTokenSender_ = nullptr;
    Timer syncTimer_;
    // Bumped by stopSync so that polls sent before a logout are ignored.
    std::uint64_t syncGeneration_ = 0;
    // Set by stopSync, cleared by start: no poll goes out in between.
    bool loggedOut_ = false;
    bool serviceReachable_ = true;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
};

}  // namespace corvane
