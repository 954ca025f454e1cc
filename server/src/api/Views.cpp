/*
 * Renders stored records as JSON objects for replies, adding optional members through putIf only
 * when they are set. config and desktop both start from the settings and request stamps built by
 * settingsAndStamps and then add their own members. The shared secret goes out only when a phone
 * is paired (config) or when the viewing phone is the paired one (desktop).
 */
#include "api/Views.hpp"

namespace corvane::server {
namespace {

// An empty optional leaves the member out entirely, so unset values never appear as null.
template <typename T>
void putIf(nlohmann::json& out, const char* name, const std::optional<T>& value) {
  if (value) out[name] = *value;
}

// The settings and request stamps, shared by the desktop's and the phone's views.
nlohmann::json settingsAndStamps(const MacDeviceRecord& mac) {
  // These members always exist and are set directly; the request stamps that follow may be unset
  // and go through putIf.
  nlohmann::json c = {
      {"rssi_lock_threshold", mac.rssiLockThreshold},
      {"rssi_unlock_threshold", mac.rssiUnlockThreshold},
      {"thresholds_updated_at", mac.thresholdsUpdatedAt},
      {"require_unlock_confirmation", mac.requireUnlockConfirmation},
      {"supervision_enabled", mac.supervisionEnabled},
      {"require_password_for_supervision", mac.requirePasswordForSupervision},
      {"supervision_requested_enabled", mac.supervisionRequestedEnabled},
  };
  putIf(c, "lock_requested_at", mac.lockRequestedAt);
  putIf(c, "capture_requested_at", mac.captureRequestedAt);
  putIf(c, "unlock_requested_at", mac.unlockRequestedAt);
  putIf(c, "supervision_requested_at", mac.supervisionRequestedAt);
  return c;
}

}  // namespace

nlohmann::json Views::config(const MacDeviceRecord& mac, const std::optional<std::string>& pairedUuid) {
  auto c = settingsAndStamps(mac);
  putIf(c, "paired_ble_peripheral_uuid", pairedUuid);
  // A secret without a paired phone is useless to the desktop; never send it.
  if (pairedUuid) putIf(c, "shared_secret", mac.sharedSecret);
  putIf(c, "pending_unlock_confirmation", mac.pendingUnlockConfirmation);
  putIf(c, "pending_supervision_confirmation", mac.pendingSupervisionConfirmation);
  return c;
}

nlohmann::json Views::mobile(const MobileDeviceRecord& m) {
  nlohmann::json out = {{"id", m.id}, {"ble_peripheral_uuid", m.blePeripheralUuid}};
  putIf(out, "platform", m.platform);
  putIf(out, "device_name", m.deviceName);
  putIf(out, "custom_name", m.customName);
  putIf(out, "device_model", m.deviceModel);
  putIf(out, "system_version", m.systemVersion);
  putIf(out, "app_version", m.appVersion);
  putIf(out, "battery_level", m.batteryLevel);
  putIf(out, "is_charging", m.isCharging);
  putIf(out, "free_storage_bytes", m.freeStorageBytes);
  putIf(out, "total_storage_bytes", m.totalStorageBytes);
  putIf(out, "status_updated_at", m.statusUpdatedAt);
  return out;
}

nlohmann::json Views::desktop(const MacDeviceRecord& mac, std::optional<std::int64_t> viewingPhone) {
  // The viewer must be given and equal pairedMobileId; if pairedMobileId is empty, the optional
  // comparison is false.
  const bool pairedWithViewer = viewingPhone && mac.pairedMobileId == viewingPhone;
  auto out = settingsAndStamps(mac);
  // update merges into the shared settings and overwrites members with the same key. telemetryJson
  // is parsed, so it is sent as a nested object rather than a string, and parse throws if the
  // stored text is not JSON.
  out.update({
      {"id", mac.id},
      {"name", mac.name},
      {"target_type", mac.targetType},
      {"app_version", mac.appVersion},
      {"os_version", mac.osVersion},
      {"paired_with_this_phone", pairedWithViewer},
      {"telemetry", nlohmann::json::parse(mac.telemetryJson)},
  });
  putIf(out, "paired_mobile_id", mac.pairedMobileId);
  if (pairedWithViewer) putIf(out, "shared_secret", mac.sharedSecret);
  putIf(out, "lock_status", mac.status);
  putIf(out, "lid_closed", mac.lidClosed);
  putIf(out, "is_charging", mac.isCharging);
  putIf(out, "status_updated_at", mac.statusUpdatedAt);
  putIf(out, "telemetry_updated_at", mac.telemetryUpdatedAt);
  return out;
}

nlohmann::json Views::alert(const AlertRecord& a) {
  nlohmann::json out = {{"id", a.id},           {"alert_type", a.alertType}, {"title", a.title},
                        {"message", a.message}, {"has_image", a.hasImage},   {"created_at", a.createdAt}};
  // The alert's desktop id is optional, so alerts without one carry no mac_device_id member.
  putIf(out, "mac_device_id", a.macDeviceId);
  return out;
}

nlohmann::json Views::requestResult(const RequestResultRecord& r) {
  nlohmann::json out = {{"id", r.id}, {"kind", r.kind}, {"success", r.success}, {"reported_at", r.reportedAt}};
  putIf(out, "requested_at", r.requestedAt);
  putIf(out, "reason", r.reason);
  return out;
}

nlohmann::json Views::user(const UserRecord& user) {
  // Only id, name and email are rendered; no other member of the user record reaches the reply.
  return {{"id", user.id}, {"name", user.name}, {"email", user.email}};
}

}  // namespace corvane::server
