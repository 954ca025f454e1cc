/*
 * Handles reports sent by the desktop: lock state, signal and telemetry, push token, and the
 * results of the remote requests a phone issued. Each handler resolves the desktop with
 * Access::mac from mac_device_id, validates the body through FieldReader, then either updates the
 * MacDeviceRecord or inserts a RequestResultRecord. Status and RSSI reports are registered with
 * Transactions::Telemetry, the others with the default.
 */
#include "api/ReportApi.hpp"

#include <charconv>
#include <limits>

#include "api/Access.hpp"
#include "api/ApiError.hpp"

namespace corvane::server {
namespace {

constexpr std::size_t kMaxReasonBytes = 64;

nlohmann::json reportStatus(ApiContext& context) {
  const auto fields = context.jsonBody();
  auto mac = Access::mac(context, fields.id("mac_device_id"));
  const auto status = fields.string("status", 16);
  // Only the exact lowercase words pass; the 16-byte limit makes longer input fail before this
  // point.
  if (status != "locked" && status != "unlocked") {
    throw ApiError(400, "invalid_field", "\"status\" must be \"locked\" or \"unlocked\"");
  }
  mac.status = status;
  // Absent means the desktop does not know right now; an old value would lie.
  mac.lidClosed = fields.optionalBoolean("lid_closed");
  mac.isCharging = fields.optionalBoolean("is_charging");
  mac.statusUpdatedAt = context.nowStamp();
  context.storage().updateMac(mac);
  return success();
}

// Byte counts travel as decimal strings because they may not fit a double.
std::optional<std::string> byteCount(const FieldReader& fields, const std::string& name) {
  // 20 bytes holds the 20 digits of the largest uint64. from_chars then rejects
  // "18446744073709551616" as out of range, as well as any sign, and the original text is kept,
  // leading zeros included.
  auto text = fields.optionalString(name, 20);
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (text->empty() || ec != std::errc() || ptr != end) {
    throw ApiError(400, "invalid_field", "\"" + name + "\" must be a string of decimal digits");
  }
  return text;
}

nlohmann::json reportRssi(ApiContext& context) {
  const auto fields = context.jsonBody();
  auto mac = Access::mac(context, fields.id("mac_device_id"));
  const auto rssi = fields.optionalNumber("rssi", -127.0, 20.0);
  // The RSSI is required and must lie between -127 and 20.
  if (!rssi) throw ApiError(400, "missing_field", "\"rssi\" is required");

  // The stored telemetry is read only to recover the last hardware summary.
  auto telemetry = nlohmann::json::parse(mac.telemetryJson);
  // Battery and CPU figures describe this moment: replace them all, so a
  // figure the desktop no longer knows disappears.
  nlohmann::json current = {{"rssi", *rssi}};
  const std::pair<const char*, std::pair<std::int64_t, std::int64_t>> integers[] = {
      {"battery_level", {0, 100}},
      {"time_to_full_minutes", {0, 100000}},
      {"time_to_empty_minutes", {0, 100000}},
      {"cpu_usage_percent", {0, 100000}},
  };
  for (const auto& [name, range] : integers) {
    // Each figure appears in the new telemetry only if it was sent this time.
    if (auto v = fields.optionalInteger(name, range.first, range.second)) current[name] = *v;
  }
  if (auto charging = fields.optionalBoolean("is_actually_charging")) current["is_actually_charging"] = *charging;

  // The hardware summary comes only every few minutes: keep the last one.
  nlohmann::json hardware = telemetry.value("hardware", nlohmann::json::object());
  bool hardwareSent = false;
  // A field that is sent overwrites its old value, and fields that are not sent keep theirs.
  for (const char* name : {"model_identifier", "model_name", "processor_name"}) {
    if (auto v = fields.optionalString(name, 200)) hardware[name] = *v, hardwareSent = true;
  }
  if (auto cores = fields.optionalInteger("cpu_cores", 1, 65536)) hardware["cpu_cores"] = *cores, hardwareSent = true;
  for (const char* name : {"total_ram_bytes", "free_ram_bytes", "total_disk_bytes", "free_disk_bytes"}) {
    if (auto v = byteCount(fields, name)) hardware[name] = *v, hardwareSent = true;
  }
  // A body holding only rssi leaves the hardware summary and its reported_at unchanged.
  if (hardwareSent) hardware["reported_at"] = context.nowStamp();

  current["hardware"] = std::move(hardware);
  // Replaces the stored telemetry entirely with the new object.
  mac.telemetryJson = current.dump();
  mac.telemetryUpdatedAt = context.nowStamp();
  context.storage().updateMac(mac);
  return success();
}

nlohmann::json registerPushToken(ApiContext& context) {
  const auto fields = context.jsonBody();
  auto mac = Access::mac(context, fields.id("mac_device_id"));
  // Required and nonempty, and it overwrites any earlier token.
  mac.pushToken = fields.string("push_token", 512);
  mac.updatedAt = context.nowStamp();
  context.storage().updateMac(mac);
  return success();
}

using Confirmation = std::optional<std::string> MacDeviceRecord::*;

// The three result reports differ only in their kind, whether the request's
// stamp comes with them and which confirmation password the result settles:
// once the desktop has acted on it, nobody needs it any more.
RouteTable::JsonHandler resultReport(std::string kind, bool withStamp, Confirmation settled) {
  return [kind = std::move(kind), withStamp, settled](ApiContext& context) {
    const auto fields = context.jsonBody();
    auto mac = Access::mac(context, fields.id("mac_device_id"));
    RequestResultRecord result;
    result.macDeviceId = mac.id;
    result.kind = kind;
    // Only capture reports carry the request's stamp.
    if (withStamp) result.requestedAt = fields.string("requested_at", 64);
    result.success = fields.boolean("success");
    result.reason = fields.optionalString("reason", kMaxReasonBytes);
    result.reportedAt = context.nowStamp();
    // The result is stored first; the confirmation is cleared in the same handler afterwards.
    const auto id = context.storage().insertRequestResult(result);
    // Capture passes no member, and the record is written only when a confirmation was actually
    // pending.
    if (settled && mac.*settled) {
      (mac.*settled).reset();
      context.storage().updateMac(mac);
    }
    return success({{"result_id", id}});
  };
}

}  // namespace

void ReportApi::addRoutes(RouteTable& routes, const RouterOptions& options) {
  const auto limit = options.maxBodyBytes;
  using enum RouteTable::Transactions;
  // The status and signal reports run under the Telemetry transaction mode.
  routes.addJson("POST", "/devices/report_status.php", reportStatus, limit, Telemetry);
  routes.addJson("POST", "/devices/report_rssi.php", reportRssi, limit, Telemetry);
  routes.addJson("POST", "/devices/register_push_token.php", registerPushToken, limit);
  // Capture carries the stamp and has no confirmation to settle.
  routes.addJson("POST", "/devices/report_capture_result.php", resultReport("capture", true, nullptr), limit);
  routes.addJson("POST", "/devices/report_unlock_result.php",
                 resultReport("unlock", false, &MacDeviceRecord::pendingUnlockConfirmation), limit);
  routes.addJson("POST", "/devices/report_supervision_result.php",
                 resultReport("supervision", false, &MacDeviceRecord::pendingSupervisionConfirmation), limit);
}

}  // namespace corvane::server
