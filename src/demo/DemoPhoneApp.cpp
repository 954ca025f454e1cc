/*
 * Drives the demo's phone-side account flow against the in-process service. logIn keeps the
 * session token that pairWithListedDesktop then needs. Both calls register the same phone record,
 * the second adding the desktop id to pair with.
 */
#include "demo/DemoPhoneApp.hpp"

#include "demo/DemoOwner.hpp"

namespace corvane {

namespace {

nlohmann::json phoneRecord() {
    return {{"ble_peripheral_uuid", DemoOwner::phoneServiceUUID},
            {"platform", "ios"},
            {"device_model", "iPhone15,2"}};
}

}  // namespace

bool DemoPhoneApp::logIn() {
    token_ = service_.phoneLogin(DemoOwner::email, DemoOwner::password);
    // An empty token is the service's refusal; the registration reply below is not checked.
    if (token_.empty()) return false;
    service_.call("POST", "/mobile/register_device", phoneRecord(), token_);
    return true;
}

std::optional<DemoPhoneApp::Pairing> DemoPhoneApp::pairWithListedDesktop() {
    if (token_.empty()) return std::nullopt;
    const auto listed = service_.call("GET", "/mobile/desktops", nullptr, token_);
    if (!listed.is_object() || !listed.contains("desktops") || listed["desktops"].empty())
        return std::nullopt;
    Pairing paired;
    paired.token = token_;
    // Always takes the first listed desktop; a missing id becomes 0.
    paired.desktopId = listed["desktops"][0].value("id", std::int64_t{0});
    auto request = phoneRecord();
    request["pair_with_mac_device_id"] = paired.desktopId;
    const auto reply = service_.call("POST", "/mobile/register_device", request, token_);
    if (!reply.is_object() || !reply.contains("desktops")) return std::nullopt;
    // The first desktop in the reply with a non-empty shared secret completes the pairing; if
    // there is none, there is no pairing.
    for (const auto& desktop : reply["desktops"]) {
        paired.sharedSecret = desktop.value("shared_secret", "");
        if (!paired.sharedSecret.empty()) return paired;
    }
    return std::nullopt;
}

}  // namespace corvane
