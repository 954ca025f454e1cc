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
  // Every lookup of an id the request names is counted against its
  // address: one that named too many unknown ids is refused (429) before
  // the lookup, whatever it asks for.
  static UserRecord user(ApiContext& context, std::int64_t userId);
  static MacDeviceRecord mac(ApiContext& context, std::int64_t macDeviceId);
  // The refusal for a desktop that does not exist (or is not the caller's).
  static ApiError unknownMac();
  static MacDeviceRecord macOfUser(ApiContext& context, std::int64_t macDeviceId, std::int64_t userId);
  static MobileDeviceRecord mobile(ApiContext& context, std::int64_t mobileDeviceId);
  static std::optional<PolledMacRecord> macForPoll(ApiContext& context, std::int64_t macDeviceId);
  // Refuses the request when its address is past the unknown-id limit.
  static void checkGuessing(ApiContext& context);
  // Counts `id` as unknown to this request's address (a record of another
  // account counts the same as a missing one).
  static void missed(ApiContext& context, std::int64_t id);

  // The phone session named by "Authorization: Bearer <token>"; 401 when
  // there is none, or it expired (unused for the session lifetime).
  static PhoneSessionRecord phone(ApiContext& context);

  // Checks "caller_type", "caller_device_id" and "caller_token": the caller
  // must be a desktop (with its session token) or a registered phone (with
  // its phone token) of account `userId`. 403 otherwise.
  static void callerOfAccount(ApiContext& context, const FieldReader& fields, std::int64_t userId);
};

}  // namespace corvane::server
