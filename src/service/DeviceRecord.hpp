#pragma once

#include <cstdint>
#include <string_view>

#include "support/Json.hpp"

namespace corvane {

class Preferences;

// Who this computer is on the service: the logged-in account and the device
// record registration gave it, as the preferences hold them. Every request
// that names the desktop or its owner reads them here, at the moment it is
// sent, so a login or a registration in between is always seen.
class DeviceRecord {
  public:
    static constexpr std::string_view userIdKey = "corvane.userId";
    static constexpr std::string_view macDeviceIdKey = "corvane.macDeviceId";
    static constexpr std::string_view sessionTokenKey = "corvane.sessionToken";

    explicit DeviceRecord(Preferences& defaults) : defaults_(defaults) {}

    // 0 (or below) when nobody is logged in / the desktop is not registered.
    std::int64_t userId() const;
    std::int64_t macDeviceId() const;
    // The members by which a write on the account names this desktop and
    // proves it is the registered one.
    json::Value callerFields() const;

  private:
    Preferences& defaults_;
};

}  // namespace corvane
