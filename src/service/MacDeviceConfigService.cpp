#include "service/MacDeviceConfigService.hpp"

#include <random>

#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"
#include "platform/Prompts.hpp"
#include "platform/SystemIdentity.hpp"
#include "service/CloseProtectionPasswordSource.hpp"
#include "service/ProximityTarget.hpp"
#include "service/PushTokenSender.hpp"
#include "service/RemoteRequestHandler.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {

constexpr std::string_view kLog = "MacDeviceConfigService: ";

// A random (version 4) UUID in upper case, for a machine without an identity.
std::string freshUUID() {
    std::random_device source;
    std::uniform_int_distribution<int> nibble(0, 15);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        int value = nibble(source);
        if (i == 12) value = 4;
        if (i == 16) value = 8 | (value & 3);
        if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back('-');
        text.push_back(kHex[value]);
    }
    return text;
}

}  // namespace

MacDeviceConfigService::MacDeviceConfigService(Collaborators collaborators)
    : c_(collaborators) {}

MacDeviceConfigService::~MacDeviceConfigService() = default;

std::int64_t MacDeviceConfigService::macDeviceId() const {
    return c_.defaults.integer(macDeviceIdKey, 0);
}

std::int64_t MacDeviceConfigService::userId() const { return c_.defaults.integer(userIdKey, 0); }

// --- sync --------------------------------------------------------------------

void MacDeviceConfigService::start() {
    loggedOut_ = false;
    applyCachedConfiguration();
    fetchConfig();
    syncTimer_.cancel();
    syncTimer_ = c_.loop.scheduleRepeating(seconds(syncInterval), guarded([this] { fetchConfig(); }));
}

void MacDeviceConfigService::stopSync() {
    syncTimer_.cancel();
    ++syncGeneration_;
    loggedOut_ = true;
    if (c_.target != nullptr) c_.target->stopScanning();
}

void MacDeviceConfigService::applyCachedConfiguration() {
    auto uuid = c_.defaults.optionalString(cachedPeripheralUUIDKey);
    if (!uuid) return;
    const double lock = c_.defaults.optionalDouble(cachedLockThresholdKey).value_or(defaultLockThreshold);
    const double unlock =
        c_.defaults.optionalDouble(cachedUnlockThresholdKey).value_or(defaultUnlockThreshold);
    if (c_.target == nullptr) return;
    c_.target->setSharedSecret(c_.defaults.optionalString(cachedSharedSecretKey));
    c_.target->configureTarget(std::move(uuid), lock, unlock);
}

std::string MacDeviceConfigService::hardwareUUIDForRegistration() const {
    const auto reading = c_.identity.hardwareUUID();
    switch (reading.state) {
        case SystemIdentity::HardwareUUID::State::present:
            return reading.value;
        case SystemIdentity::HardwareUUID::State::unusable:
            return "unknown";
        case SystemIdentity::HardwareUUID::State::missing:
            break;
    }
    return "unknown-" + freshUUID();
}

void MacDeviceConfigService::registerMac(const std::string& targetType, const std::string& name,
                                         const std::string& appVersion,
                                         std::function<void(bool)> completion) {
    const auto report = [completion](bool success) {
        if (completion) completion(success);
    };
    const std::int64_t user = userId();
    if (user < 1) {
        report(false);
        return;
    }
    json::Value body = {{"user_id", user},
                        {"name", name},
                        {"target_type", targetType},
                        {"hardware_uuid", hardwareUUIDForRegistration()},
                        {"app_version", appVersion},
                        {"os_version", c_.identity.osVersion()}};
    if (const auto existing = macDeviceId(); existing > 0) body["mac_device_id"] = existing;
    c_.client.postJSON("devices/register_mac.php", body, guarded([this, report](JsonReply reply) {
        const auto* object = reply.object();
        const auto id = object ? json::integerMember(*object, "mac_device_id") : std::nullopt;
        if (!id) {
            logLine(std::string(kLog) + "registro del equipo fallido");
            report(false);
            return;
        }
        c_.defaults.set(macDeviceIdKey, *id);
        if (auto token = json::stringMember(*object, "session_token"); token && !token->empty()) {
            c_.defaults.set(sessionTokenKey, std::move(*token));
        }
        logLine(std::string(kLog) + "equipo registrado -- mac_device_id " + std::to_string(*id));
        report(true);
    }));
}

void MacDeviceConfigService::sendPendingPushToken() {
    if (pushTokenSender_ != nullptr) pushTokenSender_->sendPendingPushTokenIfNeeded();
}

void MacDeviceConfigService::fetchConfig() {
    const std::int64_t id = macDeviceId();
    // After a logout nothing polls until sync starts again: a pairing write
    // answered late must not hand the central a phone to scan for.
    if (id < 1 || loggedOut_) return;
    sendPendingPushToken();
    c_.client.getJSON("devices/get_config.php?mac_device_id=" + std::to_string(id),
                      guarded([this, id, generation = syncGeneration_](JsonReply reply) {
                          if (generation != syncGeneration_) return;
                          noteReachability(reply);
                          handleConfigReply(reply, id);
                      }));
}

void MacDeviceConfigService::noteReachability(const JsonReply& reply) {
    // Polls fail every 3 s while the service is away; one line when that
    // starts and one when it ends is what a reader of the log needs.
    const auto* error = reply.error();
    if (error && serviceReachable_) {
        serviceReachable_ = false;
        logLine(std::string(kLog) + "servicio no disponible; se sigue con la configuración guardada -- " +
                (error->isInvalidReply() ? std::string("respuesta no válida") : error->detail));
    } else if (!error && !serviceReachable_) {
        serviceReachable_ = true;
        logLine(std::string(kLog) + "servicio disponible de nuevo");
    }
}

void MacDeviceConfigService::handleConfigReply(const JsonReply& reply, std::int64_t pollDeviceId) {
    const auto* object = reply.object();
    if (object == nullptr) return;
    const json::Value* config = json::objectMember(*object, "config");
    if (config == nullptr) return;

    // 1. What this reply says.
    const double lock = json::numberMember(*config, "rssi_lock_threshold").value_or(defaultLockThreshold);
    const double unlock =
        json::numberMember(*config, "rssi_unlock_threshold").value_or(defaultUnlockThreshold);
    auto uuid = json::stringMember(*config, "paired_ble_peripheral_uuid");
    auto secret = json::stringMember(*config, "shared_secret");

    // 2. The stamp a later thresholds upload is checked against.
    if (auto stamp = json::stringMember(*config, "thresholds_updated_at")) {
        c_.defaults.set(thresholdsUpdatedAtKey, std::move(*stamp));
    }

    // 3. Unlock confirmation, announced only when it changes.
    if (const auto require = json::boolMember(*config, "require_unlock_confirmation");
        require && *require != cachedRequireUnlockConfirmation()) {
        c_.defaults.set(cachedRequireUnlockConfirmationKey, *require);
        c_.notifications.post(notification::requireUnlockConfirmationChanged, this,
                              NotificationPayload().set(payload::require, *require));
    }

    // 4. Supervision and its password; absent members mean on and free.
    const bool enabled = json::boolMember(*config, "supervision_enabled").value_or(true);
    const bool requirePassword =
        json::boolMember(*config, "require_password_for_supervision").value_or(false);
    if (enabled != cachedSupervisionEnabled() ||
        requirePassword != cachedRequirePasswordForSupervision()) {
        c_.defaults.set(cachedSupervisionEnabledKey, enabled);
        c_.defaults.set(cachedRequirePasswordForSupervisionKey, requirePassword);
        c_.notifications.post(notification::supervisionConfigChanged, this,
                              NotificationPayload()
                                  .set(payload::enabled, enabled)
                                  .set(payload::requirePassword, requirePassword));
    }

    // 5. Remote requests.
    if (remoteRequests_ != nullptr) remoteRequests_->handleRequestStamps(*config, pollDeviceId);

    // 6.–8. The cache that keeps the desktop working offline.
    if (uuid) c_.defaults.set(cachedPeripheralUUIDKey, *uuid);
    c_.defaults.set(cachedLockThresholdKey, lock);
    c_.defaults.set(cachedUnlockThresholdKey, unlock);
    if (secret) c_.defaults.set(cachedSharedSecretKey, *secret);

    // 9.–10. The central follows the reply; without a phone in it, the one
    // it already knows. A reply without a secret keeps the current secret.
    if (!uuid) uuid = c_.defaults.optionalString(cachedPeripheralUUIDKey);
    if (c_.target == nullptr) return;
    if (secret) c_.target->setSharedSecret(std::move(secret));
    c_.target->configureTarget(std::move(uuid), lock, unlock);
}

// --- flags -------------------------------------------------------------------

bool MacDeviceConfigService::cachedRequireUnlockConfirmation() const {
    return c_.defaults.boolValue(cachedRequireUnlockConfirmationKey, true);
}

bool MacDeviceConfigService::cachedSupervisionEnabled() const {
    return c_.defaults.boolValue(cachedSupervisionEnabledKey, true);
}

bool MacDeviceConfigService::cachedRequirePasswordForSupervision() const {
    return c_.defaults.boolValue(cachedRequirePasswordForSupervisionKey, false);
}

void MacDeviceConfigService::setFlag(std::string_view cacheKey, std::string_view member, bool value) {
    c_.defaults.set(cacheKey, value);
    const std::int64_t id = macDeviceId();
    if (id < 1) return;
    c_.client.postJSON("devices/update_config.php", {{"mac_device_id", id}, {std::string(member), value}},
                       [](JsonReply) {});
}

void MacDeviceConfigService::setRequireUnlockConfirmation(bool value) {
    setFlag(cachedRequireUnlockConfirmationKey, "require_unlock_confirmation", value);
}

void MacDeviceConfigService::setRequirePasswordForSupervision(bool value) {
    setFlag(cachedRequirePasswordForSupervisionKey, "require_password_for_supervision", value);
}

void MacDeviceConfigService::setSupervisionEnabled(bool value) {
    setFlag(cachedSupervisionEnabledKey, "supervision_enabled", value);
}

std::optional<std::string> MacDeviceConfigService::askCloseProtectionPassword(L10nKey title,
                                                                              L10nKey body) {
    const auto stored = c_.closeProtection.loadCloseProtectionPassword();
    if (!stored) return std::nullopt;
    const auto typed = c_.prompts.askPassword(Prompts::Alert{
        c_.localization.text(title), c_.localization.text(body),
        c_.localization.text(L10nKey("closeprotection.prompt.confirm")),
        c_.localization.text(L10nKey("closeprotection.prompt.cancel"))});
    if (!typed) return std::nullopt;
    if (*typed != *stored) {
        c_.prompts.showMessage(c_.localization.text(L10nKey("closeprotection.prompt.wrong")));
        return std::nullopt;
    }
    return typed;
}

bool MacDeviceConfigService::setSupervisionEnabledFromMac(bool enabled) {
    if (!enabled && cachedRequirePasswordForSupervision() &&
        !askCloseProtectionPassword(L10nKey("supervision.password_prompt.title"),
                                    L10nKey("supervision.password_prompt.body"))) {
        return false;
    }
    setSupervisionEnabled(enabled);
    c_.notifications.post(notification::supervisionConfigChanged, nullptr,
                          NotificationPayload()
                              .set(payload::enabled, enabled)
                              .set(payload::requirePassword, cachedRequirePasswordForSupervision()));
    return true;
}

}  // namespace corvane
