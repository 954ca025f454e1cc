#include "api/Access.hpp"

#include <sodium.h>

#include "api/ApiError.hpp"

namespace corvane::server {
namespace {

bool sameDigest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool callerMatches(ApiContext& context, const std::string& type, std::int64_t deviceId,
                   const std::string& token, std::int64_t userId) {
  if (token.empty()) return false;
  const auto digest = Tokens::digest(token);
  if (type == "mac") {
    const auto mac = context.storage().findMac(deviceId);
    return mac && mac->userId == userId && sameDigest(mac->sessionTokenDigest, digest);
  }
  if (type == "mobile") {
    const auto session = context.storage().findPhoneSession(digest);
    return session && session->userId == userId && session->mobileDeviceId == deviceId;
  }
  return false;
}

}  // namespace

ApiError Access::unknownMac() { return ApiError(404, "unknown_mac_device", "no such desktop"); }

UserRecord Access::user(ApiContext& context, std::int64_t userId) {
  auto user = context.storage().findUser(userId);
  if (!user) throw ApiError(404, "unknown_user", "no such user");
  return std::move(*user);
}

MacDeviceRecord Access::mac(ApiContext& context, std::int64_t macDeviceId) {
  auto mac = context.storage().findMac(macDeviceId);
  if (!mac) throw unknownMac();
  return std::move(*mac);
}

MacDeviceRecord Access::macOfUser(ApiContext& context, std::int64_t macDeviceId, std::int64_t userId) {
  auto mac = context.storage().findMac(macDeviceId);
  if (!mac || mac->userId != userId) throw unknownMac();
  return std::move(*mac);
}

MobileDeviceRecord Access::mobile(ApiContext& context, std::int64_t mobileDeviceId) {
  auto mobile = context.storage().findMobile(mobileDeviceId);
  if (!mobile) throw ApiError(404, "unknown_mobile_device", "no such phone");
  return std::move(*mobile);
}

PhoneSessionRecord Access::phone(ApiContext& context) {
  static constexpr std::string_view kScheme = "Bearer ";
  const auto header = context.request.header("Authorization");
  if (!header || header->size() <= kScheme.size() || header->compare(0, kScheme.size(), kScheme) != 0) {
    throw ApiError(401, "missing_token", "a phone token is required (Authorization: Bearer <token>)");
  }
  auto session = context.storage().findPhoneSession(Tokens::digest(header->substr(kScheme.size())));
  if (!session) throw ApiError(401, "invalid_token", "the phone token is not valid");
  return std::move(*session);
}

void Access::callerOfAccount(ApiContext& context, const FieldReader& fields, std::int64_t userId) {
  const auto type = fields.optionalString("caller_type", 16).value_or("");
  const auto deviceId = fields.optionalId("caller_device_id").value_or(0);
  const auto token = fields.optionalString("caller_token", 256).value_or("");
  if (!callerMatches(context, type, deviceId, token, userId)) {
    throw ApiError(403, "caller_not_authorized", "the caller is not a device of this account");
  }
}

}  // namespace corvane::server
