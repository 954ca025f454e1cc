// The account's phones, the thresholds upload and the trusted-network
// records: the parts of MacDeviceConfigService that the settings, the
// onboarding and the calibration screens call.
#include <cmath>

#include "platform/Prompts.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/ProximityTarget.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {

// The conflict text names when the service's values changed: "%@" in the
// table's format stands for that stamp.
std::string withArgument(std::string format, const std::string& argument) {
    // Only the first "%@" is replaced. A format without it comes back unchanged, and an empty
    // stamp just removes the marker.
    if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, argument);
    return format;
}

}  // namespace

// Runs the completion on a later turn of the loop, not inside the caller's call, so the early
// exits answer the same way a network reply does. A null completion is dropped before anything is
// posted. The value is moved into the posted task and passed to the completion when the task runs.
template <typename T>
void MacDeviceConfigService::completeLater(std::function<void(T)> completion, T value) {
    if (!completion) return;
    c_.loop.post(guarded([completion = std::move(completion), value = std::move(value)] {
        completion(value);
    }));
}

// The session token comes from the preferences and is sent as an empty string when none is stored.
// These three fields name the desktop that makes a write.
json::Value MacDeviceConfigService::callerFields() const {
    return {{"caller_type", "mac"},
            {"caller_device_id", macDeviceId()},
            {"caller_token", c_.defaults.string(sessionTokenKey, "")}};
}

void MacDeviceConfigService::listMobiles(
    std::function<void(std::vector<PairedMobileDevice>)> completion) {
    const std::int64_t user = userId();
    // A user id below 1 means there is no account. The completion still runs, later, with an empty
    // list, so callers cannot tell this apart from an account without phones or from a failed
    // request.
    if (user < 1) {
        completeLater(std::move(completion), std::vector<PairedMobileDevice>{});
        return;
    }
    c_.client.getJSON("devices/list_mobiles.php?user_id=" + std::to_string(user),
                      guarded([completion = std::move(completion)](JsonReply reply) {
                          // A failed request, a reply that is not an object and a missing array
                          // all leave the list empty. listFromJson drops elements that do not
                          // parse.
                          std::vector<PairedMobileDevice> phones;
                          if (const auto* object = reply.object()) {
                              if (const auto* list = json::arrayMember(*object, "mobile_devices")) {
                                  phones = PairedMobileDevice::listFromJson(*list);
                              }
                          }
                          if (completion) completion(std::move(phones));
                      }));
}

void MacDeviceConfigService::postCallerWrite(std::string_view path, json::Value body,
                                             std::function<void(bool)> completion) {
    // Without a desktop id nothing is sent, and the completion gets false on a later loop turn.
    if (macDeviceId() < 1) {
        completeLater(std::move(completion), false);
        return;
    }
    body.update(callerFields());
    c_.client.postJSON(path, body, guarded([this, completion = std::move(completion)](JsonReply reply) {
        // The reply's contents are not inspected: the poll that follows at
        // once shows the service's real state, also after a refusal.
        const bool answered = reply.object() != nullptr;
        // The fetch is requested before the completion runs. False means only that no object came
        // back, not that the service refused.
        if (answered) fetchConfig();
        if (completion) completion(answered);
    }));
}

void MacDeviceConfigService::setPairedMobile(std::int64_t mobileDeviceId,
                                             std::function<void(bool)> completion) {
    // The desktop id is read here before postCallerWrite checks it. When the id is below 1, the
    // request is never sent.
    postCallerWrite("devices/set_paired_mobile.php",
                    {{"mac_device_id", macDeviceId()}, {"mobile_device_id", mobileDeviceId}},
                    std::move(completion));
}

void MacDeviceConfigService::deleteMobile(std::int64_t mobileDeviceId,
                                          std::function<void(bool)> completion) {
    postCallerWrite("devices/delete_mobile.php", {{"mobile_device_id", mobileDeviceId}},
                    std::move(completion));
}

bool MacDeviceConfigService::uploadThresholds(double lock, double unlock, bool force,
                                              std::function<void(ThresholdUpdateResult)> completion) {
    // force skips the password question. Without force and with the preference on, a false answer
    // from the prompt returns false, and nothing changes locally or on the service.
    if (!force && c_.defaults.boolValue(thresholdsRequirePasswordKey, false) &&
        !askCloseProtectionPassword(L10nKey("thresholds.password_prompt.title"),
                                    L10nKey("thresholds.password_prompt.body"))) {
        return false;
    }
    // The central gets the exact, unrounded values at once, before the service answers. A failed
    // upload does not undo this.
    if (c_.target != nullptr) c_.target->setThresholds(lock, unlock);
    postUpload(lock, unlock, force, std::move(completion));
    // True means only that the upload was started. The outcome arrives through the completion.
    return true;
}

void MacDeviceConfigService::postUpload(double lock, double unlock, bool force,
                                        std::function<void(ThresholdUpdateResult)> completion) {
    const std::int64_t id = macDeviceId();
    if (id < 1) {
        completeLater(std::move(completion), ThresholdUpdateResult::failure());
        return;
    }
    // The service keeps whole dBm; the fraction is cut toward zero.
    const auto sentLock = static_cast<std::int64_t>(std::trunc(lock));
    const auto sentUnlock = static_cast<std::int64_t>(std::trunc(unlock));
    json::Value body = {{"mac_device_id", id},
                        {"rssi_lock_threshold", sentLock},
                        {"rssi_unlock_threshold", sentUnlock},
                        {"updated_by", "mac"},
                        {"force", force}};
    // The last stored stamp goes along with the values. Without a stored stamp the field is left
    // out.
    if (auto stamp = c_.defaults.optionalString(thresholdsUpdatedAtKey)) {
        body["last_known_thresholds_updated_at"] = std::move(*stamp);
    }
    c_.client.postJSON(
        "devices/update_config.php", body,
        guarded([this, lock, unlock, sentLock, sentUnlock,
                 completion = std::move(completion)](JsonReply reply) mutable {
            const auto* object = reply.object();
            if (object == nullptr) {
                logLine("MacDeviceConfigService: subida de umbrales fallida");
                if (completion) completion(ThresholdUpdateResult::failure());
                return;
            }
            // A conflict member that is absent, false or of another type counts as no conflict.
            if (json::boolMember(*object, "conflict") == true) {
                // A value the service leaves out stays the one set here, not
                // its whole-dBm copy in the body.
                auto result = ThresholdUpdateResult::makeConflict(
                    json::stringMember(*object, "last_updated_at").value_or(""),
                    json::numberMember(*object, "current_lock_threshold").value_or(lock),
                    json::numberMember(*object, "current_unlock_threshold").value_or(unlock));
                resolveConflict(result, lock, unlock, std::move(completion));
                return;
            }
            // Only the whole-dBm values that were sent are cached, as doubles: -67.8 is stored as
            // -67.0. The failure path leaves the cache as it was.
            c_.defaults.set(cachedLockThresholdKey, static_cast<double>(sentLock));
            c_.defaults.set(cachedUnlockThresholdKey, static_cast<double>(sentUnlock));
            if (completion) completion(ThresholdUpdateResult::success());
        }));
}

void MacDeviceConfigService::resolveConflict(const ThresholdUpdateResult& result, double lock,
                                             double unlock,
                                             std::function<void(ThresholdUpdateResult)> completion) {
    const auto& l = c_.localization;
    // confirm returns the user's choice before the code goes on. The body shows the service's
    // stamp, or the format with the marker removed when the reply had no stamp.
    const bool overwrite = c_.prompts.confirm(Prompts::Alert{
        l.text(L10nKey("thresholds.conflict.title")),
        withArgument(l.text(L10nKey("thresholds.conflict.body")), result.conflict.updatedAt),
        l.text(L10nKey("thresholds.conflict.overwrite")),
        l.text(L10nKey("closeprotection.prompt.cancel"))});
    if (!overwrite) {
        // Declining puts the service's values on the central and hands the conflict result, not a
        // failure, to the completion.
        if (c_.target != nullptr) {
            c_.target->setThresholds(result.conflict.currentLock, result.conflict.currentUnlock);
        }
        if (completion) completion(result);
        return;
    }
    // A poll may have handed the central the service's values while the
    // question was open; the user chose the local ones.
    if (c_.target != nullptr) c_.target->setThresholds(lock, unlock);
    // The retry goes straight to postUpload with force set, so no password is asked again. The
    // stored stamp is sent again with it.
    postUpload(lock, unlock, /*force=*/true, std::move(completion));
}

void MacDeviceConfigService::listTrustedNetworks(
    std::function<void(std::vector<std::string>)> completion) {
    const std::int64_t id = macDeviceId();
    if (id < 1) {
        completeLater(std::move(completion), std::vector<std::string>{});
        return;
    }
    c_.client.getJSON("devices/list_trusted_networks.php?mac_device_id=" + std::to_string(id),
                      guarded([completion = std::move(completion)](JsonReply reply) {
                          // Elements without a string ssid, or with an empty one, are skipped.
                          // Order and any duplicates are kept.
                          std::vector<std::string> names;
                          const auto* object = reply.object();
                          const auto* list =
                              object ? json::arrayMember(*object, "trusted_networks") : nullptr;
                          if (list != nullptr) {
                              for (const auto& element : *list) {
                                  auto ssid = json::stringMember(element, "ssid");
                                  if (ssid && !ssid->empty()) names.push_back(std::move(*ssid));
                              }
                          }
                          if (completion) completion(std::move(names));
                      }));
}

void MacDeviceConfigService::addTrustedNetwork(const std::string& ssid) {
    postTrustedNetworkChange("devices/add_trusted_network.php", ssid);
}

void MacDeviceConfigService::deleteTrustedNetwork(const std::string& ssid) {
    postTrustedNetworkChange("devices/delete_trusted_network.php", ssid);
}

void MacDeviceConfigService::postTrustedNetworkChange(std::string_view path, const std::string& ssid) {
    const std::int64_t id = macDeviceId();
    const std::int64_t user = userId();
    // Both ids are needed. Without them the change is dropped without a word.
    if (id < 1 || user < 1) return;
    // The reply is ignored, no poll follows and there is no completion. Callers must list the
    // networks again to see the outcome.
    c_.client.postJSON(path, {{"user_id", user}, {"mac_device_id", id}, {"ssid", ssid}},
                       [](JsonReply) {});
}

}  // namespace corvane
