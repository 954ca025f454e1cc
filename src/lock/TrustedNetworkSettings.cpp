#include "lock/TrustedNetworkSettings.hpp"

#include <algorithm>
#include <cstdio>

#include "service/TrustedNetworksClient.hpp"
#include "support/Log.hpp"
#include "support/Preferences.hpp"
#include "support/RunLoop.hpp"

namespace corvane {
namespace {

// A text as a debugger quotes it: between double quotes, with quotes,
// backslashes and control characters escaped, so a network name cannot
// break the log line it appears in.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\0':
                out += "\\0";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
            case '\'':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[12];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// An optional value as the log shows it: Optional(value) or nil.
std::string described(const std::optional<std::string>& value) {
    return value ? "Optional(" + quoted(*value) + ")" : "nil";
}

std::string described(std::optional<bool> value) {
    return value ? std::string("Optional(") + (*value ? "true" : "false") + ")" : "nil";
}

int number(WifiNetwork::Authorization status) {
    return static_cast<int>(status);
}

}  // namespace

TrustedNetworkSettings::TrustedNetworkSettings(Preferences& defaults, WifiNetwork& wifi,
                                               TrustedNetworksClient& records, RunLoop& loop)
    : defaults_(defaults),
      wifi_(wifi),
      records_(records),
      loop_(loop),
      trustedSSIDs_(defaults.stringArray(trustedSSIDsKey)),
      authorizationStatus_(wifi.authorization()) {
    authorizationEvents_ =
        wifi_.observeAuthorization([this](Authorization status) { authorizationChanged(status); });
}

std::optional<std::string> TrustedNetworkSettings::currentSSID() const {
    auto status = wifi_.status();
    // A hidden network has no name; it is no network that could be trusted.
    if (status.ssid && status.ssid->empty()) status.ssid.reset();
    logLine("🛜 [TrustedNetworkSettings] interface=" + described(status.interfaceName) +
            ", powerOn=" + described(status.poweredOn) + ", ssid=" + described(status.ssid) +
            ", authStatus=" + std::to_string(number(authorizationStatus_)));
    return status.ssid;
}

bool TrustedNetworkSettings::isOnTrustedNetwork() const {
    if (trustedSSIDs_.empty()) return false;
    const auto ssid = currentSSID();
    return ssid && std::ranges::find(trustedSSIDs_, *ssid) != trustedSSIDs_.end();
}

void TrustedNetworkSettings::addCurrentNetwork() {
    const auto ssid = currentSSID();
    if (!ssid || std::ranges::find(trustedSSIDs_, *ssid) != trustedSSIDs_.end()) return;
    trustedSSIDs_.push_back(*ssid);
    storeAndPublish();
    records_.add(*ssid);
}

void TrustedNetworkSettings::removeTrustedNetwork(const std::string& ssid) {
    std::erase(trustedSSIDs_, ssid);
    storeAndPublish();
    records_.remove(ssid);
}

void TrustedNetworkSettings::replaceTrustedSSIDs(std::vector<std::string> ssids) {
    trustedSSIDs_ = std::move(ssids);
    storeAndPublish();
}

void TrustedNetworkSettings::requestAuthorizationIfNeeded() {
    logLine("🛜 [TrustedNetworkSettings] requestAuthorizationIfNeeded, authStatus actual=" +
            std::to_string(number(authorizationStatus_)) + ", locationServicesEnabled(global)=" +
            (wifi_.locationServicesEnabled() ? "true" : "false"));
    if (authorizationStatus_ == Authorization::notDetermined) wifi_.requestAuthorization();
}

void TrustedNetworkSettings::authorizationChanged(Authorization status) {
    logLine("🛜 [TrustedNetworkSettings] locationManagerDidChangeAuthorization -> " +
            std::to_string(number(status)));
    loop_.post(guard_([this, status] {
        authorizationStatus_ = status;
        changed_.emit();
    }));
}

void TrustedNetworkSettings::storeAndPublish() {
    defaults_.set(trustedSSIDsKey, trustedSSIDs_);
    changed_.emit();
}

}  // namespace corvane
