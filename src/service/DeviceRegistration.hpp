#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/WeakGuard.hpp"

namespace corvane {

class DeviceRecord;
class KeychainCachedSecret;
class Preferences;
class ServiceClient;
class SystemIdentity;

// Registers this computer under the logged-in account, or updates its
// record when it has one, and keeps the device id (in the preferences) and
// the session token (in the secret store) the service hands out. Main
// thread only.
class DeviceRegistration {
  public:
    DeviceRegistration(ServiceClient& client, Preferences& defaults, const DeviceRecord& record,
                       KeychainCachedSecret& sessionToken, SystemIdentity& identity)
        : client_(client),
          defaults_(defaults),
          record_(record),
          sessionToken_(sessionToken),
          identity_(identity) {}

    // The completion (optional) gets true once the id is stored. Without a
    // user it gets false at once. When registrations overlap (the launch's
    // and a login's), only the newest request's reply counts: the service
    // keeps the token it issued last, and an older reply arriving late must
    // not replace it here; the older request completes with false.
    void registerMac(const std::string& targetType, const std::string& name,
                     const std::string& appVersion, std::function<void(bool)> completion);

  private:
    std::string hardwareUUID() const;

    ServiceClient& client_;
    Preferences& defaults_;
    const DeviceRecord& record_;
    KeychainCachedSecret& sessionToken_;
    SystemIdentity& identity_;
    std::uint64_t newestRequest_ = 0;
    WeakGuard guard_;
};

}  // namespace corvane
