/*
 * Lists the account's phones and sends the paired-phone writes, reading the session token from
 * sessionToken_ before each write. Each call exits early when the user or desktop id is below 1,
 * answering on a later loop turn through completeLater. Every asynchronous callback is wrapped by
 * guard_. A write that gets any JSON object back requests poll_.fetch() before its completion
 * runs.
 */
#include "service/PairedMobilesClient.hpp"

#include "service/CompleteLater.hpp"
#include "service/ConfigurationPoll.hpp"
#include "service/DeviceRecord.hpp"
#include "service/KeychainCachedSecret.hpp"
#include "service/ServiceClient.hpp"

namespace corvane {

void PairedMobilesClient::list(std::function<void(std::vector<PairedMobileDevice>)> completion) {
    const std::int64_t user = record_.userId();
    if (user < 1) {
        completeLater(loop_, guard_, std::move(completion), std::vector<PairedMobileDevice>{});
        return;
    }
    client_.getJSON("devices/list_mobiles.php?user_id=" + std::to_string(user),
                    guard_([completion = std::move(completion)](JsonReply reply) {
                        std::vector<PairedMobileDevice> phones;
                        if (const auto* object = reply.object()) {
                            if (const auto* list = json::arrayMember(*object, "mobile_devices")) {
                                phones = PairedMobileDevice::listFromJson(*list);
                            }
                        }
                        if (completion) completion(std::move(phones));
                    }));
}

void PairedMobilesClient::postCallerWrite(std::string_view path, json::Value body,
                                          std::function<void(bool)> completion) {
    if (record_.macDeviceId() < 1) {
        completeLater(loop_, guard_, std::move(completion), false);
        return;
    }
    // Sent once the token is loaded: a write must not go out without it
    // only because the secret store has not answered yet.
    sessionToken_.read(
        record_.macDeviceId(), guard_([this, path = std::string(path), body = std::move(body),
                                       completion = std::move(completion)](
                                          const KeychainCachedSecret::Value& token) mutable {
            // The lambda is mutable so the moved-in body can take the caller fields in place.
            body.update(record_.callerFields(token));
            client_.postJSON(path, body,
                             guard_([this, completion = std::move(completion)](JsonReply reply) {
                                 // The reply's contents are not inspected: the poll that follows
                                 // at once shows the service's real state, also after a refusal.
                                 const bool answered = reply.object() != nullptr;
                                 // The poll is requested first and the completion runs second. A
                                 // reply without an object skips the poll and reports false.
                                 if (answered) poll_.fetch();
                                 if (completion) completion(answered);
                             }));
        }));
}

void PairedMobilesClient::setPaired(std::int64_t mobileDeviceId,
                                    std::function<void(bool)> completion) {
    postCallerWrite(
        "devices/set_paired_mobile.php",
        {{"mac_device_id", record_.macDeviceId()}, {"mobile_device_id", mobileDeviceId}},
        std::move(completion));
}

void PairedMobilesClient::remove(std::int64_t mobileDeviceId,
                                 std::function<void(bool)> completion) {
    postCallerWrite("devices/delete_mobile.php", {{"mobile_device_id", mobileDeviceId}},
                    std::move(completion));
}

}  // namespace corvane
