/*
 * Turns the ids and tokens a request names into storage records, refusing with an ApiError when
 * one is missing or belongs to another account. Each id lookup goes through lookUp: it first
 * refuses an address already past the unknown-id rule, then charges a miss to that address.
 * phone() reads the Bearer header, rejects sessions unused for the session lifetime, and leaves a
 * session that is due a touch in the context for the router to write. callerOfAccount checks
 * caller fields against a desktop's token digest or a phone session.
 */
#include "api/Access.hpp"

#include <sodium.h>

#include "api/ApiError.hpp"
#include "core/Stamp.hpp"

namespace corvane::server {
namespace {

// sodium_memcmp takes the same time wherever the bytes differ; a length mismatch returns false
// before any byte is compared.
bool sameDigest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A desktop proves itself by its stored token digest. A phone's session is found by the digest, so
// only the owner and device id are compared. An empty token or any other type is refused.
bool callerMatches(ApiContext& context, const std::string& type, std::int64_t deviceId, const std::string& token,
                   std::int64_t userId) {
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

// One counter per address shared by every kind of id, so guesses at users, desktops and phones add
// up together.
std::string addressKey(const ApiContext& context) {
  return "unknown-ids:" + context.request.remoteAddress;
}

// Looks `id` up with `find` under the unknown-id limit. Known and unknown ids
// take the same steps up to the answer, so neither the reply nor its timing
// tells them apart beyond found / not found.
template <typename Find>
auto lookUp(ApiContext& context, std::int64_t id, Find find) -> decltype(find(id)) {
  // Checked before the lookup, so an address past the limit is refused even for an id that exists.
  Access::checkGuessing(context);
  auto found = find(id);
  if (!found) Access::missed(context, id);
  return found;
}

}  // namespace

void Access::checkGuessing(ApiContext& context) {
  if (!context.throttle.allows(addressKey(context), context.options.unknownIdRule, context.now)) {
    throw ApiError(429, "too_many_attempts", "too many unknown ids from this address, try again later");
  }
}

void Access::missed(ApiContext& context, std::int64_t id) {
  // The same unknown id again (a desktop polling a record that is gone)
  // costs nothing more; guessing means naming new ones.
  const auto& rule = context.options.unknownIdRule;
  const auto idKey = "unknown-id:" + context.request.remoteAddress + "|" + std::to_string(id);
  // The per-id key acts as a memory of misses. If an address names ids 5, 6, 5, its address
  // counter rises by 2, because the second 5 finds its per-id failures already above 0.
  if (context.throttle.failures(idKey, context.now) == 0) context.throttle.fail(addressKey(context), rule, context.now);
  context.throttle.fail(idKey, rule, context.now);
}

ApiError Access::unknownMac() {
  return ApiError(404, "unknown_mac_device", "no such desktop");
}

UserRecord Access::user(ApiContext& context, std::int64_t userId) {
  auto user = lookUp(context, userId, [&](std::int64_t id) { return context.storage().findUser(id); });
  if (!user) throw ApiError(404, "unknown_user", "no such user");
  return std::move(*user);
}

MacDeviceRecord Access::mac(ApiContext& context, std::int64_t macDeviceId) {
  auto mac = lookUp(context, macDeviceId, [&](std::int64_t id) { return context.storage().findMac(id); });
  if (!mac) throw unknownMac();
  return std::move(*mac);
}

MacDeviceRecord Access::macOfUser(ApiContext& context, std::int64_t macDeviceId, std::int64_t userId) {
  auto mac = lookUp(context, macDeviceId, [&](std::int64_t id) { return context.storage().findMac(id); });
  if (!mac) throw unknownMac();
  // A desktop of another account also costs a miss and gets the same refusal as a missing one, so
  // its existence stays hidden.
  if (mac->userId != userId) {
    missed(context, macDeviceId);
    throw unknownMac();
  }
  return std::move(*mac);
}

MobileDeviceRecord Access::mobile(ApiContext& context, std::int64_t mobileDeviceId) {
  auto mobile = lookUp(context, mobileDeviceId, [&](std::int64_t id) { return context.storage().findMobile(id); });
  if (!mobile) throw ApiError(404, "unknown_mobile_device", "no such phone");
  return std::move(*mobile);
}

// Returns empty rather than throwing, so the caller picks the refusal; misses are still counted.
std::optional<PolledMacRecord> Access::macForPoll(ApiContext& context, std::int64_t macDeviceId) {
  return lookUp(context, macDeviceId, [&](std::int64_t id) { return context.storage().findMacForPoll(id); });
}

PhoneSessionRecord Access::phone(ApiContext& context) {
  static constexpr std::string_view kScheme = "Bearer ";
  const auto header = context.request.header("Authorization");
  // At least one character must follow the case-sensitive "Bearer ". A header holding only the
  // scheme counts as a missing token.
  if (!header || header->size() <= kScheme.size() || header->compare(0, kScheme.size(), kScheme) != 0) {
    throw ApiError(401, "missing_token", "a phone token is required (Authorization: Bearer <token>)");
  }
  auto session = context.storage().findPhoneSession(Tokens::digest(header->substr(kScheme.size())));
  // A last-use stamp that does not parse is treated like an expired session.
  const auto lastUsed = session ? Stamp::parse(session->lastUsedAt) : std::nullopt;
  if (!session || !lastUsed || context.now >= *lastUsed + context.options.phoneSessionLifetime) {
    throw ApiError(401, "invalid_token", "the phone token is not valid");
  }
  // A reading request cannot write, so the touch is only noted here. With an hourly interval, a
  // session used every minute is written about once an hour.
  if (context.now >= *lastUsed + context.options.phoneSessionTouchInterval)
    context.sessionToTouch = session->tokenDigest;
  return std::move(*session);
}

void Access::callerOfAccount(ApiContext& context, const FieldReader& fields, std::int64_t userId) {
  // A missing type or token falls back to a value callerMatches refuses, so every failure ends in
  // the same 403.
  const auto type = fields.optionalString("caller_type", 16).value_or("");
  const auto deviceId = fields.optionalId("caller_device_id").value_or(0);
  const auto token = fields.optionalString("caller_token", 256).value_or("");
  if (!callerMatches(context, type, deviceId, token, userId)) {
    throw ApiError(403, "caller_not_authorized", "the caller is not a device of this account");
  }
}

}  // namespace corvane::server
