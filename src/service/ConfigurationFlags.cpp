/*
 * Keeps three booleans in preferences and in step with the service in both directions.
 * Configuration replies overwrite the cached values and post a notification, with the announcer as
 * sender, only when a value differs. The local setters write the cache and upload that one member
 * whenever a device id exists. The remote supervision path caches, announces and uploads for the
 * poll's device id, while the local supervision switch may first pass the close-protection gate
 * and announces with no sender.
 */
#include "service/ConfigurationFlags.hpp"

#include <string>

#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/DeviceRecord.hpp"
#include "service/ServiceClient.hpp"
#include "support/Preferences.hpp"

namespace corvane {

bool ConfigurationFlags::requireUnlockConfirmation() const {
    // Unset reads as true.
    return c_.defaults.boolValue(requireUnlockConfirmationKey, true);
}

bool ConfigurationFlags::supervisionEnabled() const {
    return c_.defaults.boolValue(supervisionEnabledKey, true);
}

bool ConfigurationFlags::requirePasswordForSupervision() const {
    // Unset reads as false, unlike the other two flags.
    return c_.defaults.boolValue(requirePasswordForSupervisionKey, false);
}

void ConfigurationFlags::configurationArrived(const DeviceConfiguration& config, std::int64_t) {
    // Unlock confirmation, announced only when it changes.
    if (const auto require = config.requireUnlockConfirmation;
        require && *require != requireUnlockConfirmation()) {
        // Only a present member that differs reaches this line; an absent one keeps the cached
        // value, unlike the supervision members below.
        c_.defaults.set(requireUnlockConfirmationKey, *require);
        c_.notifications.post(notification::requireUnlockConfirmationChanged, c_.announcer,
                              NotificationPayload().set(payload::require, *require));
    }

    // Supervision and its password; absent members mean on and free.
    const bool enabled = config.supervisionEnabled.value_or(true);
    const bool requirePassword = config.requirePasswordForSupervision.value_or(false);
    // Both values are written together and one notification carries both, even when only one of
    // them changed.
    if (enabled != supervisionEnabled() || requirePassword != requirePasswordForSupervision()) {
        c_.defaults.set(supervisionEnabledKey, enabled);
        c_.defaults.set(requirePasswordForSupervisionKey, requirePassword);
        c_.notifications.post(notification::supervisionConfigChanged, c_.announcer,
                              NotificationPayload()
                                  .set(payload::enabled, enabled)
                                  .set(payload::requirePassword, requirePassword));
    }
}

void ConfigurationFlags::applyRemoteSupervision(bool enabled, bool requirePassword,
                                                std::int64_t macDeviceId) {
    // This path posts without comparing, and only enabled is cached; requirePassword goes into the
    // notification as given.
    c_.defaults.set(supervisionEnabledKey, enabled);
    c_.notifications.post(notification::supervisionConfigChanged, c_.announcer,
                          NotificationPayload()
                              .set(payload::enabled, enabled)
                              .set(payload::requirePassword, requirePassword));
    // The upload uses the id passed in from the poll rather than the record's, and its reply is
    // ignored.
    c_.client.postJSON("devices/update_config.php",
                       {{"mac_device_id", macDeviceId}, {"supervision_enabled", enabled}},
                       [](JsonReply) {});
}

void ConfigurationFlags::set(std::string_view cacheKey, std::string_view member, bool value) {
    // The cache is written first and stays even when no upload follows or the upload fails, since
    // the reply is discarded.
    c_.defaults.set(cacheKey, value);
    const std::int64_t id = c_.record.macDeviceId();
    // With no device record yet (id below 1) the change stays on this computer.
    if (id < 1) return;
    c_.client.postJSON("devices/update_config.php",
                       {{"mac_device_id", id}, {std::string(member), value}}, [](JsonReply) {});
}

void ConfigurationFlags::setRequireUnlockConfirmation(bool value) {
    set(requireUnlockConfirmationKey, "require_unlock_confirmation", value);
}

void ConfigurationFlags::setRequirePasswordForSupervision(bool value) {
    set(requirePasswordForSupervisionKey, "require_password_for_supervision", value);
}

void ConfigurationFlags::setSupervisionEnabled(bool value) {
    set(supervisionEnabledKey, "supervision_enabled", value);
}

void ConfigurationFlags::setSupervisionEnabledFromMac(bool enabled,
                                                      std::function<void(bool changed)> done) {
    // Switching on, or switching off while no password is demanded, asks nothing and applies at
    // once, with done called inside this call.
    if (enabled || !requirePasswordForSupervision()) {
        applySupervisionFromMac(enabled, done);
        return;
    }
    // done moves into the guarded callback; when the gate does not confirm, done hears false and
    // nothing is written.
    c_.closeProtection.confirm(L10nKey("supervision.password_prompt.title"),
                               L10nKey("supervision.password_prompt.body"),
                               guard_([this, enabled, done = std::move(done)](bool confirmed) {
                                   if (confirmed) {
                                       applySupervisionFromMac(enabled, done);
                                   } else if (done) {
                                       done(false);
                                   }
                               }));
}

void ConfigurationFlags::applySupervisionFromMac(bool enabled,
                                                 const std::function<void(bool)>& done) {
    setSupervisionEnabled(enabled);
    // The local switch is announced with a null sender, where changes brought by the service use
    // the announcer.
    c_.notifications.post(notification::supervisionConfigChanged, nullptr,
                          NotificationPayload()
                              .set(payload::enabled, enabled)
                              .set(payload::requirePassword, requirePasswordForSupervision()));
    // done hears true even when the value was already the one asked for, since nothing compares
    // them.
    if (done) done(true);
}

}  // namespace corvane
