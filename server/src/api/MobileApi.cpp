/*
 * Registers the phone-facing routes and implements their handlers. Every handler except login
 * first resolves the caller's session with Access::phone, reads its body or query through
 * FieldReader, checks through Access::macOfUser that any named desktop belongs to the session's
 * user, then writes through context.storage(). Remote requests to a desktop are driven by a table:
 * kRequestKinds pairs each path with a stamp member and an extras function, and remoteRequest
 * turns each entry into a handler that writes a fresh stamp for the desktop to pick up on its next
 * poll. Only login manages its own transaction.
 */
#include "api/MobileApi.hpp"

#include <optional>

#include "api/Access.hpp"
#include "api/AccountApi.hpp"
#include "api/ApiError.hpp"
#include "api/DeviceApi.hpp"
#include "api/Views.hpp"
#include "core/Stamp.hpp"

namespace corvane::server {
namespace {

constexpr std::size_t kMaxConfirmationBytes = 256;
// Upper bound for the "limit" query of result and alert lists; listLimit falls back to 50 when it
// is absent.
constexpr std::int64_t kMaxListLimit = 200;

// Runs with Transactions::Own: the password is checked with no transaction
// open, the session is written in a short one afterwards.
nlohmann::json login(ApiContext& context) {
  const auto fields = context.jsonBody();
  const auto user = AccountApi::authenticate(context, fields.string("email", AccountApi::kMaxEmailBytes),
                                             fields.string("password", AccountApi::kMaxPasswordBytes));
  // The plain token goes back to the client once; storage keeps only its digest.
  const auto token = context.tokens.hex(32);
  context.inTransaction(true, [&] {
    // The account was read before the password was checked; a session is
    // only issued if the password checked is still the account's.
    const auto current = context.storage().findUser(user.id);
    // A password changed between authenticate and this read fails with the same error as a wrong
    // password.
    if (!current || current->passwordHash != user.passwordHash) throw AccountApi::invalidCredentials();
    const auto stamp = context.nowStamp();
    // The session starts with no mobile device; registerDevice binds one later.
    context.storage().insertPhoneSession({Tokens::digest(token), user.id, std::nullopt, stamp, stamp});
  });
  return success({{"token", token}, {"user", Views::user(user)}});
}

// Ends the caller's session only; the phone's other sessions, if any, stay.
nlohmann::json logout(ApiContext& context) {
  const auto phone = Access::phone(context);
  context.storage().deletePhoneSession(phone.tokenDigest);
  // Cleared so that nothing touches the deleted session once the handler returns.
  context.sessionToTouch.reset();
  return success();
}

// Each desktop is rendered relative to the caller's bound phone, which is still empty before
// registerDevice runs.
nlohmann::json desktopsOf(ApiContext& context, const PhoneSessionRecord& phone) {
  auto list = nlohmann::json::array();
  for (const auto& mac : context.storage().listMacs(phone.userId)) {
    list.push_back(Views::desktop(mac, phone.mobileDeviceId));
  }
  return list;
}

nlohmann::json registerDevice(ApiContext& context) {
  auto phone = Access::phone(context);
  const auto fields = context.jsonBody();
  const auto uuid = fields.string("ble_peripheral_uuid", 64);

  // The record is keyed by account and BLE peripheral UUID: the same UUID updates the existing
  // phone instead of adding a second one.
  auto existing = context.storage().findMobileByUuid(phone.userId, uuid);
  MobileDeviceRecord mobile = existing.value_or(MobileDeviceRecord{});
  mobile.userId = phone.userId;
  mobile.blePeripheralUuid = uuid;
  const std::pair<const char*, std::optional<std::string> MobileDeviceRecord::*> texts[] = {
      {"platform", &MobileDeviceRecord::platform},
      {"device_name", &MobileDeviceRecord::deviceName},
      {"custom_name", &MobileDeviceRecord::customName},
      {"device_model", &MobileDeviceRecord::deviceModel},
      {"system_version", &MobileDeviceRecord::systemVersion},
      {"app_version", &MobileDeviceRecord::appVersion},
  };
  for (const auto& [name, member] : texts) {
    // Members that are absent or null in the body keep their stored values; only the ones that are
    // present are overwritten.
    if (fields.has(name)) mobile.*member = fields.optionalString(name, 200);
  }
  const auto battery = fields.optionalInteger("battery_level", 0, 100);
  const auto charging = fields.optionalBoolean("is_charging");
  const auto freeBytes = fields.optionalInteger("free_storage_bytes", 0, INT64_MAX);
  const auto totalBytes = fields.optionalInteger("total_storage_bytes", 0, INT64_MAX);
  // The four status figures are replaced as a group: sending only battery_level 80 clears charging
  // and storage and refreshes statusUpdatedAt.
  if (battery || charging || freeBytes || totalBytes) {
    mobile.batteryLevel = battery;
    mobile.isCharging = charging;
    mobile.freeStorageBytes = freeBytes;
    mobile.totalStorageBytes = totalBytes;
    mobile.statusUpdatedAt = context.nowStamp();
  }
  if (existing) {
    context.storage().updateMobile(mobile);
  } else {
    mobile.createdAt = context.nowStamp();
    // The lambda reports whether a candidate id is already taken, which freshId uses to pick the
    // new record's id.
    mobile.id = context.freshId([&](std::int64_t id) { return context.storage().findMobile(id).has_value(); });
    context.storage().insertMobile(mobile);
  }
  context.storage().bindPhoneSession(phone.tokenDigest, mobile.id);
  // Updates the local copy too, so desktopsOf below renders pairing relative to the phone just
  // registered.
  phone.mobileDeviceId = mobile.id;

  // Optionally pair with one of the account's desktops in the same call, so
  // the phone leaves with the shared secret it needs.
  if (const auto macId = fields.optionalId("pair_with_mac_device_id")) {
    // The desktop must belong to the caller's account; pair issues a new secret only when the
    // desktop was paired with a different phone.
    auto mac = Access::macOfUser(context, *macId, phone.userId);
    DeviceApi::pair(context, mac, mobile.id);
    context.storage().updateMac(mac);
  }
  return success({{"mobile_device", Views::mobile(mobile)}, {"desktops", desktopsOf(context, phone)}});
}

nlohmann::json listDesktops(ApiContext& context) {
  const auto phone = Access::phone(context);
  return success({{"desktops", desktopsOf(context, phone)}});
}

int listLimit(const FieldReader& query) {
  // For example, an absent limit gives 50, while limit=500 or limit=0 throws 400.
  return static_cast<int>(query.optionalInteger("limit", 1, kMaxListLimit).value_or(50));
}

nlohmann::json desktopStatus(ApiContext& context) {
  const auto phone = Access::phone(context);
  const auto query = context.query();
  const auto mac = Access::macOfUser(context, query.id("mac_device_id"), phone.userId);
  return success({{"desktop", Views::desktop(mac, phone.mobileDeviceId)}});
}

nlohmann::json requestResults(ApiContext& context) {
  const auto phone = Access::phone(context);
  const auto query = context.query();
  const auto mac = Access::macOfUser(context, query.id("mac_device_id"), phone.userId);
  auto list = nlohmann::json::array();
  for (const auto& r : context.storage().listRequestResults(mac.id, listLimit(query))) {
    list.push_back(Views::requestResult(r));
  }
  return success({{"results", std::move(list)}});
}

nlohmann::json listAlerts(ApiContext& context) {
  const auto phone = Access::phone(context);
  const auto query = context.query();
  std::optional<std::int64_t> macId;
  // A named desktop must belong to the caller's account; without one, alerts from all of the
  // account's desktops are listed.
  if (const auto id = query.optionalId("mac_device_id")) macId = Access::macOfUser(context, *id, phone.userId).id;
  auto list = nlohmann::json::array();
  for (const auto& a : context.storage().listAlerts(phone.userId, macId, listLimit(query))) {
    list.push_back(Views::alert(a));
  }
  return success({{"alerts", std::move(list)}});
}

Response alertImage(ApiContext& context) {
  const auto phone = Access::phone(context);
  const auto alert = context.storage().findAlert(context.query().id("alert_id"));
  // Another user's alert answers with the same 404 as a missing one.
  if (!alert || alert->userId != phone.userId) throw ApiError(404, "unknown_alert", "no such alert");
  if (!alert->image) throw ApiError(404, "no_image", "this alert has no photo");
  return Response{200, "image/jpeg", *alert->image};
}

nlohmann::json createPairingCode(ApiContext& context) {
  const auto phone = Access::phone(context);
  PairingCodeRecord code;
  code.code = context.tokens.pairingCode();
  code.userId = phone.userId;
  code.createdAt = context.nowStamp();
  // The code stays valid for pairingCodeLifetime from now.
  code.expiresAt = Stamp::format(context.now + context.options.pairingCodeLifetime);
  context.storage().insertPairingCode(code);
  return success({{"code", code.code}, {"expires_at", code.expiresAt}});
}

nlohmann::json updateSettings(ApiContext& context) {
  const auto phone = Access::phone(context);
  const auto fields = context.jsonBody();
  auto mac = Access::macOfUser(context, fields.id("mac_device_id"), phone.userId);
  // "mobile" is recorded as the author of the change.
  if (!DeviceApi::applySettings(context, mac, fields, "mobile")) {
    throw ApiError(400, "nothing_to_update", "the body names no setting to change");
  }
  context.storage().updateMac(mac);
  return success({{"desktop", Views::desktop(mac, phone.mobileDeviceId)}});
}

// A remote request is a new stamp on the desktop's record (which the desktop
// sees on its next poll) plus, for some kinds, the text that goes with it.
struct RequestKind {
  const char* path;
  // Pointer to the MacDeviceRecord member that receives the request's stamp.
  std::optional<std::string> MacDeviceRecord::*stamp;
  const char* stampName;
  // Runs before stamping; if it throws, nothing has been written yet.
  void (*extras)(const FieldReader&, MacDeviceRecord&);
};

void noExtras(const FieldReader&, MacDeviceRecord&) {}

void unlockExtras(const FieldReader& fields, MacDeviceRecord& mac) {
  // Assigned on every request, so a request without confirmation clears any earlier one.
  mac.pendingUnlockConfirmation = fields.optionalString("confirmation", kMaxConfirmationBytes);
}

void supervisionExtras(const FieldReader& fields, MacDeviceRecord& mac) {
  // Required, unlike the confirmation.
  mac.supervisionRequestedEnabled = fields.boolean("enabled");
  mac.pendingSupervisionConfirmation = fields.optionalString("confirmation", kMaxConfirmationBytes);
}

// The handlers keep references to these entries, which works because a namespace-scope array lives
// for the whole program.
constexpr RequestKind kRequestKinds[] = {
    {"/mobile/request_lock", &MacDeviceRecord::lockRequestedAt, "lock_requested_at", noExtras},
    {"/mobile/request_capture", &MacDeviceRecord::captureRequestedAt, "capture_requested_at", noExtras},
    {"/mobile/request_unlock", &MacDeviceRecord::unlockRequestedAt, "unlock_requested_at", unlockExtras},
    {"/mobile/request_supervision", &MacDeviceRecord::supervisionRequestedAt, "supervision_requested_at",
     supervisionExtras},
};

RouteTable::JsonHandler remoteRequest(const RequestKind& kind) {
  return [&kind](ApiContext& context) {
    const auto phone = Access::phone(context);
    const auto fields = context.jsonBody();
    auto mac = Access::macOfUser(context, fields.id("mac_device_id"), phone.userId);
    kind.extras(fields, mac);
    // Alias for the stamp member of the local record copy, which is then saved whole by updateMac.
    auto& stamp = mac.*kind.stamp;
    // Always a new value, even within the same millisecond: the desktop acts
    // on a stamp only when it differs from the last one it handled.
    stamp = Stamp::next(context.now, stamp);
    mac.updatedAt = context.nowStamp();
    context.storage().updateMac(mac);
    // Echoes the new stamp under the kind's own name, e.g. "lock_requested_at".
    return success({{"mac_device_id", mac.id}, {kind.stampName, *stamp}});
  };
}

}  // namespace

void MobileApi::addRoutes(RouteTable& routes, const RouterOptions& options) {
  const auto limit = options.maxBodyBytes;
  // Login alone opens its own transaction, so no transaction is held during the password check.
  routes.addJson("POST", "/mobile/login", login, limit, RouteTable::Transactions::Own);
  routes.addJson("POST", "/mobile/logout", logout, limit);
  routes.addJson("POST", "/mobile/register_device", registerDevice, limit);
  routes.addJson("GET", "/mobile/desktops", listDesktops, limit);
  routes.addJson("GET", "/mobile/desktop_status", desktopStatus, limit);
  routes.addJson("GET", "/mobile/request_results", requestResults, limit);
  routes.addJson("GET", "/mobile/alerts", listAlerts, limit);
  routes.add("GET", "/mobile/alert_image", alertImage, limit);
  routes.addJson("POST", "/mobile/create_pairing_code", createPairingCode, limit);
  routes.addJson("POST", "/mobile/update_settings", updateSettings, limit);
  // Adds one POST route per entry of kRequestKinds.
  for (const auto& kind : kRequestKinds) routes.addJson("POST", kind.path, remoteRequest(kind), limit);
}

}  // namespace corvane::server
