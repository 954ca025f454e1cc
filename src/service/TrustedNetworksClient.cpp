/*
 * Reads and changes the service's list of trusted networks for the registered desktop. `list`
 * fetches by device id and hands the caller the non-empty network names. `add` and `remove` both
 * go through `postChange`, which posts the user id, device id and network name and ignores the
 * reply. Before registration (an id below 1), `list` still answers with an empty list and the
 * writes post nothing.
 */
#include "service/TrustedNetworksClient.hpp"

#include "service/CompleteLater.hpp"
#include "service/DeviceRecord.hpp"
#include "service/ServiceClient.hpp"

namespace corvane {

void TrustedNetworksClient::list(std::function<void(std::vector<std::string>)> completion) {
    const std::int64_t id = record_.macDeviceId();
    if (id < 1) {
        // An unregistered desktop gets an empty list through completeLater with the loop and
        // guard, not by calling the completion here.
        completeLater(loop_, guard_, std::move(completion), std::vector<std::string>{});
        return;
    }
    client_.getJSON("devices/list_trusted_networks.php?mac_device_id=" + std::to_string(id),
                    guard_([completion = std::move(completion)](JsonReply reply) {
                        std::vector<std::string> names;
                        const auto* object = reply.object();
                        // A reply that is not an object, or has no `trusted_networks` array,
                        // leaves `names` empty, so a failure and an empty list look the same to
                        // the caller.
                        const auto* list =
                            object ? json::arrayMember(*object, "trusted_networks") : nullptr;
                        if (list != nullptr) {
                            for (const auto& element : *list) {
                                auto ssid = json::stringMember(element, "ssid");
                                // Entries whose `ssid` is missing, not a string or empty are
                                // dropped; the rest keep the array's order.
                                if (ssid && !ssid->empty()) names.push_back(std::move(*ssid));
                            }
                        }
                        if (completion) completion(std::move(names));
                    }));
}

void TrustedNetworksClient::add(const std::string& ssid) {
    postChange("devices/add_trusted_network.php", ssid);
}

void TrustedNetworksClient::remove(const std::string& ssid) {
    postChange("devices/delete_trusted_network.php", ssid);
}

void TrustedNetworksClient::postChange(std::string_view path, const std::string& ssid) {
    const std::int64_t id = record_.macDeviceId();
    const std::int64_t user = record_.userId();
    // Both ids must be positive; otherwise the change is dropped without a request.
    if (id < 1 || user < 1) return;
    client_.postJSON(path, {{"user_id", user}, {"mac_device_id", id}, {"ssid", ssid}},
                     [](JsonReply) {});
}

}  // namespace corvane
