#include "api/DeviceApi.hpp"

#include "api/Access.hpp"
#include "api/ApiError.hpp"
#include "api/Views.hpp"
#include "core/Stamp.hpp"

namespace corvane::server {
namespace {

constexpr double kMinRssi = -127.0;
constexpr double kMaxRssi = 20.0;

// The desktop's session token is issued when its record is made and then
// only when the desktop asks for a new one ("new_session_token": true):
// registering again (every start does) must not invalidate the token the
// desktop holds, or its later writes would be refused.
nlohmann::json registerMac(ApiContext& context) {
  const auto fields = context.jsonBody();
  const auto user = Access::user(context, fields.id("user_id"));
  const auto existingId = fields.optionalId("mac_device_id");
  const bool rotate = fields.optionalBoolean("new_session_token").value_or(false);

  // A known id of this account updates its record. A known id of another
  // account is refused: naming it must not move or touch that desktop. An id
  // the service does not know (its database was reset) gets a new record.
  std::optional<MacDeviceRecord> existing;
  if (existingId) {
    Access::checkGuessing(context);
    existing = context.storage().findMac(*existingId);
    if (!existing || existing->userId != user.id) Access::missed(context, *existingId);
    if (existing && existing->userId != user.id) throw Access::unknownMac();
  }
  MacDeviceRecord mac = existing.value_or(MacDeviceRecord{});
  mac.userId = user.id;
  mac.name = fields.string("name", 200);
  mac.targetType = fields.optionalString("target_type", 32).value_or("");
  mac.hardwareUuid = fields.optionalString("hardware_uuid", 128).value_or("");
  mac.appVersion = fields.optionalString("app_version", 64).value_or("");
  mac.osVersion = fields.optionalString("os_version", 128).value_or("");
  mac.updatedAt = context.nowStamp();
  std::optional<std::string> token;
  if (!existing || rotate) {
    token = context.tokens.hex(32);
    mac.sessionTokenDigest = Tokens::digest(*token);
  }
  if (existing) {
    context.storage().updateMac(mac);
  } else {
    mac.id = context.freshId([&](std::int64_t id) { return context.storage().findMac(id).has_value(); });
    mac.createdAt = mac.updatedAt;
    // The thresholds carry a stamp from the start, so a desktop that uploads
    // without having polled once is told about the service's values.
    mac.thresholdsUpdatedAt = mac.createdAt;
    mac.thresholdsUpdatedBy = "service";
    context.storage().insertMac(mac);
  }
  auto reply = success({{"mac_device_id", mac.id}});
  if (token) reply["session_token"] = *token;
  return reply;
}

nlohmann::json getConfig(ApiContext& context) {
  // Every desktop asks every few seconds: one read, no copies of the record.
  auto polled = Access::macForPoll(context, context.query().id("mac_device_id"));
  if (!polled) throw Access::unknownMac();
  DeviceApi::dropStaleConfirmations(context, polled->mac);
  return success({{"mac_device_id", polled->mac.id}, {"config", Views::config(polled->mac, polled->pairedPhoneUuid)}});
}

nlohmann::json updateConfig(ApiContext& context) {
  const auto fields = context.jsonBody();
  auto mac = Access::mac(context, fields.id("mac_device_id"));
  const bool force = fields.optionalBoolean("force").value_or(false);
  const auto lastKnown = fields.optionalString("last_known_thresholds_updated_at", 64);
  const auto updatedBy = fields.optionalString("updated_by", 16).value_or("mac");

  // A thresholds upload based on an older (or unknown) state of the service
  // would silently undo someone else's change: answer with the current
  // values instead and let the user decide, unless they already did (force).
  const bool uploadsThresholds = fields.has("rssi_lock_threshold") || fields.has("rssi_unlock_threshold");
  if (uploadsThresholds && !force && lastKnown != mac.thresholdsUpdatedAt) {
    return nlohmann::json{{"status", "conflict"},
                          {"conflict", true},
                          {"message", "the thresholds were changed since you last read them"},
                          {"last_updated_at", mac.thresholdsUpdatedAt},
                          {"current_lock_threshold", mac.rssiLockThreshold},
                          {"current_unlock_threshold", mac.rssiUnlockThreshold}};
  }
  if (!DeviceApi::applySettings(context, mac, fields, updatedBy)) {
    throw ApiError(400, "nothing_to_update", "the body names no setting to change");
  }
  context.storage().updateMac(mac);
  return success({{"conflict", false}, {"thresholds_updated_at", mac.thresholdsUpdatedAt}});
}

}  // namespace

bool DeviceApi::applySettings(ApiContext& context, MacDeviceRecord& mac, const FieldReader& fields,
                              const std::string& updatedBy) {
  bool changed = false;
  const auto lock = fields.optionalNumber("rssi_lock_threshold", kMinRssi, kMaxRssi);
  const auto unlock = fields.optionalNumber("rssi_unlock_threshold", kMinRssi, kMaxRssi);
  if (lock.has_value() != unlock.has_value()) {
    throw ApiError(400, "missing_field", "\"rssi_lock_threshold\" and \"rssi_unlock_threshold\" must be sent together");
  }
  if (lock) {
    mac.rssiLockThreshold = *lock;
    mac.rssiUnlockThreshold = *unlock;
    mac.thresholdsUpdatedAt = Stamp::next(context.now, mac.thresholdsUpdatedAt);
    mac.thresholdsUpdatedBy = updatedBy;
    changed = true;
  }
  const std::pair<const char*, bool MacDeviceRecord::*> flags[] = {
      {"require_unlock_confirmation", &MacDeviceRecord::requireUnlockConfirmation},
      {"supervision_enabled", &MacDeviceRecord::supervisionEnabled},
      {"require_password_for_supervision", &MacDeviceRecord::requirePasswordForSupervision},
  };
  for (const auto& [name, member] : flags) {
    if (const auto value = fields.optionalBoolean(name)) {
      mac.*member = *value;
      changed = true;
    }
  }
  if (changed) mac.updatedAt = context.nowStamp();
  return changed;
}

void DeviceApi::dropStaleConfirmations(const ApiContext& context, MacDeviceRecord& mac) {
  const auto stale = [&](const std::optional<std::string>& requestedAt) {
    const auto at = requestedAt ? Stamp::parse(*requestedAt) : std::nullopt;
    return !at || context.now >= *at + context.options.confirmationLifetime;
  };
  if (stale(mac.unlockRequestedAt)) mac.pendingUnlockConfirmation.reset();
  if (stale(mac.supervisionRequestedAt)) mac.pendingSupervisionConfirmation.reset();
}

void DeviceApi::pair(ApiContext& context, MacDeviceRecord& mac, std::int64_t mobileDeviceId) {
  if (mac.pairedMobileId != mobileDeviceId || !mac.sharedSecret) mac.sharedSecret = context.tokens.hex(32);
  mac.pairedMobileId = mobileDeviceId;
  mac.updatedAt = context.nowStamp();
}

void DeviceApi::addRoutes(RouteTable& routes, const RouterOptions& options) {
  routes.addJson("POST", "/devices/register_mac.php", registerMac, options.maxBodyBytes);
  routes.addJson("GET", "/devices/get_config.php", getConfig, options.maxBodyBytes);
  routes.addJson("POST", "/devices/update_config.php", updateConfig, options.maxBodyBytes);
}

}  // namespace corvane::server
