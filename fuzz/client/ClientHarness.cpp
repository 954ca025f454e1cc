#include "client/ClientHarness.hpp"

#include <cmath>

#include "FuzzCheck.hpp"

namespace corvane::fuzz {

namespace {

const Localization& english() {
    static const Localization l10n = Localization::forLanguage("en");
    return l10n;
}

}  // namespace

void CheckingTarget::configureTarget(std::optional<std::string>, double lock, double unlock) {
    FUZZ_CHECK(std::isfinite(lock) && std::isfinite(unlock));
    ++configurations;
}

void CheckingTarget::setThresholds(double lock, double unlock) {
    FUZZ_CHECK(std::isfinite(lock) && std::isfinite(unlock));
}

ClientHarness::ClientHarness(std::string_view replyBody)
    : defaults(storage, "preferences"),
      closeProtection(
          CloseProtection::Collaborators{closeProtectionItem, prompts, english(), shell, [] {}}),
      config(MacDeviceConfigService::Collaborators{
          client, defaults, notifications, loop, identity, prompts, english(),
          closeProtection.gate(), target, noPushToken, remoteRequests, keychain, "owner"}),
      auth(client, defaults, english(), config) {
    http.responder = [body = std::string(replyBody)](const HttpRequest&) {
        return HttpResult(HttpResponse{200, body});
    };
}

ClientHarness::~ClientHarness() = default;

void ClientHarness::registered() {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    defaults.set(MacDeviceConfigService::macDeviceIdKey, 3);
    keychain.items[{std::string(Keychain::sessionTokenService), "owner", "3"}] =
        SecretText("token-3");
}

bool ClientHarness::logged(std::string_view text) const {
    for (const auto& line : logLines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace corvane::fuzz
