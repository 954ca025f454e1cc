#pragma once

#include <cstdint>

#include "api/ApiContext.hpp"
#include "api/ApiError.hpp"

namespace corvane::server {

// Looks records up for a handler and refuses with the right error when they
// are missing or belong to someone else. A record of another account is
// answered like a missing one, so ids cannot be probed.
class Access {
 public:
  static UserRecord user(ApiContext& context, std::int64_t userId);
  static MacDeviceRecord mac(ApiContext& context, std::int64_t macDeviceId);
  // The refusal for a desktop that does not exist (or is not the caller's).
  static ApiError unknownMac();
  static MacDeviceRecord macOfUser(ApiContext& context, std::int64_t macDeviceId, std::int64_t userId);
  static MobileDeviceRecord mobile(ApiContext& context, std::int64_t mobileDeviceId);

  // The phone session named by "Authorization: Bearer <token>" (401 otherwise).
  static PhoneSessionRecord phone(ApiContext& context);

  // Checks "caller_type", "caller_device_id" and "caller_token": the caller
  // must be a desktop (with its session token) or a registered phone (with
  // its phone token) of account `userId`. 403 otherwise.
  static void callerOfAccount(ApiContext& context, const FieldReader& fields, std::int64_t userId);
};

}  // namespace corvane::server
