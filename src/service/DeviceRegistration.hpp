#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // user it gets false at once. One request is sent at a time: a
    // registration asked for while one is on its way (the launch's and the
    // window's) waits for its reply and then carries the id it stored, so
    // the first start of a desktop makes one record, not one per request.
    // Several waiting ones go as one request, with the newest details, and
    // share its outcome.
    void registerMac(const std::string& targetType, const std::string& name,
                     const std::string& appVersion, std::function<void(bool)> completion);

  private:
    struct Request {
        std::string targetType;
        std::string name;
        std::string appVersion;
        std::vector<std::function<void(bool)>> completions;
    };
    void send(Request request);
    void finish(const Request& request, bool success);
    std::string hardwareUUID() const;

    ServiceClient& client_;
    Preferences& defaults_;
    const DeviceRecord& record_;
    KeychainCachedSecret& sessionToken_;
    SystemIdentity& identity_;
    bool sending_ = false;
    std::optional<Request> waiting_;
    WeakGuard guard_;
};

}  // namespace corvane
