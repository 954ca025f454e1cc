#pragma once

#include <cstdint>
#include <string_view>

#include "service/KeychainCachedSecret.hpp"
#include "support/Json.hpp"

namespace corvane {

class Preferences;

// Who this computer is on the service: the logged-in account and the device
// record registration gave it, as the preferences hold them. Every request
// that names the desktop or its owner reads them here, at the moment it is
// sent, so a login or a registration in between is always seen. The
// record's session token is kept in the secret store, not here.
class DeviceRecord {
  public:
    static constexpr std::string_view userIdKey = "corvane.userId";
    static constexpr std::string_view macDeviceIdKey = "corvane.macDeviceId";
    static constexpr KeychainCachedSecret::Kind sessionToken = {
        Keychain::sessionTokenService, "corvane.sessionToken", "token de sesión"};

    explicit DeviceRecord(Preferences& defaults) : defaults_(defaults) {}

    // 0 (or below) when nobody is logged in / the desktop is not registered.
    std::int64_t userId() const;
    std::int64_t macDeviceId() const;
    // The members by which a write on the account names this desktop and
    // proves it is the registered one, with its session token (the empty
    // text when it has none).
    json::Value callerFields(const KeychainCachedSecret::Value& token) const;

  private:
    Preferences& defaults_;
};

}  // namespace corvane
