/*
 * Uploads the lock and unlock thresholds chosen on this computer and settles disagreements with
 * the service. upload asks for the close-protection password when the preference requires it.
 * apply hands the values to the central before anything is sent. post sends them along with the
 * last thresholds stamp seen in a configuration reply. A conflict reply leads to resolveConflict,
 * which lets the user keep the service's values or overwrite them with a forced resend.
 */
#include "service/ThresholdsClient.hpp"

#include <cmath>

#include "platform/Prompts.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/CompleteLater.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/DeviceRecord.hpp"
#include "service/ProximityConfiguration.hpp"
#include "service/ProximityTarget.hpp"
#include "service/ServiceClient.hpp"
#include "support/Localization.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {

// The conflict text names when the service's values changed: "%@" in the
// table's format stands for that stamp.
std::string withArgument(std::string format, const std::string& argument) {
    // Only the first "%@" is replaced; a format that has none comes back unchanged, without the
    // stamp.
    if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, argument);
    return format;
}

}  // namespace

void ThresholdsClient::configurationArrived(const DeviceConfiguration& config, std::int64_t) {
    // post later sends this stamp as last_known_thresholds_updated_at; a reply without a stamp
    // leaves the stored one as it was.
    if (config.thresholdsUpdatedAt) c_.defaults.set(updatedAtKey, *config.thresholdsUpdatedAt);
}

void ThresholdsClient::upload(double lock, double unlock, bool force,
                              std::function<void(ThresholdUpdateResult)> completion,
                              std::function<void(bool wentAhead)> gated) {
    // A forced upload skips the password prompt, and so does an account whose preference is unset
    // or false.
    if (force || !c_.defaults.boolValue(requirePasswordKey, false)) {
        apply(lock, unlock, force, std::move(completion), gated);
        return;
    }
    c_.closeProtection.confirm(
        L10nKey("thresholds.password_prompt.title"), L10nKey("thresholds.password_prompt.body"),
        guard_([this, lock, unlock, completion = std::move(completion),
                gated = std::move(gated)](bool confirmed) mutable {
            // When the password is refused, only gated hears of it, with false; completion does
            // not run and nothing is applied or sent.
            if (confirmed) {
                apply(lock, unlock, /*force=*/false, std::move(completion), gated);
            } else if (gated) {
                gated(false);
            }
        }));
}

void ThresholdsClient::apply(double lock, double unlock, bool force,
                             std::function<void(ThresholdUpdateResult)> completion,
                             const std::function<void(bool)>& gated) {
    // The central takes the new values before the upload, and gated hears true at once, whatever
    // the service answers later.
    c_.target.setThresholds(lock, unlock);
    if (gated) gated(true);
    post(lock, unlock, force, std::move(completion));
}

void ThresholdsClient::post(double lock, double unlock, bool force,
                            std::function<void(ThresholdUpdateResult)> completion) {
    const std::int64_t id = c_.record.macDeviceId();
    // Without a device id of at least 1 nothing is sent, and completion receives failure through
    // completeLater.
    if (id < 1) {
        completeLater(c_.loop, guard_, std::move(completion), ThresholdUpdateResult::failure());
        return;
    }
    // The service keeps whole dBm; the fraction is cut toward zero.
    const auto sentLock = static_cast<std::int64_t>(std::trunc(lock));
    // trunc cuts toward zero: -65.7 is sent as -65 and -70.2 as -70.
    const auto sentUnlock = static_cast<std::int64_t>(std::trunc(unlock));
    json::Value body = {{"mac_device_id", id},
                        {"rssi_lock_threshold", sentLock},
                        {"rssi_unlock_threshold", sentUnlock},
                        {"updated_by", "mac"},
                        {"force", force}};
    if (auto stamp = c_.defaults.optionalString(updatedAtKey)) {
        body["last_known_thresholds_updated_at"] = std::move(*stamp);
    }
    c_.client.postJSON(
        "devices/update_config.php", body,
        guard_([this, lock, unlock, sentLock, sentUnlock,
                completion = std::move(completion)](JsonReply reply) mutable {
            const auto* object = reply.object();
            if (object == nullptr) {
                logLine("MacDeviceConfigService: subida de umbrales fallida");
                if (completion) completion(ThresholdUpdateResult::failure());
                return;
            }
            // Only a member equal to true counts as a conflict; an absent or false one falls
            // through to success.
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
            // The cache keeps the whole-dBm values that were sent, so -65.7 is cached as -65 while
            // the central keeps -65.7.
            c_.defaults.set(ProximityConfiguration::lockThresholdKey,
                            static_cast<double>(sentLock));
            c_.defaults.set(ProximityConfiguration::unlockThresholdKey,
                            static_cast<double>(sentUnlock));
            if (completion) completion(ThresholdUpdateResult::success());
        }));
}

void ThresholdsClient::resolveConflict(const ThresholdUpdateResult& result, double lock,
                                       double unlock,
                                       std::function<void(ThresholdUpdateResult)> completion) {
    const auto& l = c_.localization;
    // The prompt returns its answer before this call goes on; its body shows the service's stamp,
    // which is empty when the reply gave none.
    const bool overwrite = c_.prompts.confirm(Prompts::Alert{
        l.text(L10nKey("thresholds.conflict.title")),
        withArgument(l.text(L10nKey("thresholds.conflict.body")), result.conflict.updatedAt),
        l.text(L10nKey("thresholds.conflict.overwrite")),
        l.text(L10nKey("closeprotection.prompt.cancel"))});
    if (!overwrite) {
        c_.target.setThresholds(result.conflict.currentLock, result.conflict.currentUnlock);
        if (completion) completion(result);
        return;
    }
    // A poll may have handed the central the service's values while the
    // question was open; the user chose the local ones.
    c_.target.setThresholds(lock, unlock);
    // The resend goes straight to post with force set, so no password prompt; another conflict
    // reply would bring the question back.
    post(lock, unlock, /*force=*/true, std::move(completion));
}

}  // namespace corvane
