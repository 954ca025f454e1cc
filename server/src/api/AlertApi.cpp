/*
 * Stores a desktop's intrusion alert. It splits a multipart body into text fields and at most one
 * image part, then checks the account, the optional desktop, the type and the JPEG. Only after
 * that does it spend from an in-memory rate bucket, insert the alert and trim the account's alerts
 * to the quota. Account and desktop ids are looked up through Access, so unknown ids count toward
 * the address's guessing limit.
 */
#include "api/AlertApi.hpp"

#include <algorithm>
#include <map>

#include "api/Access.hpp"
#include "api/ApiError.hpp"
#include "http/MultipartParser.hpp"

namespace corvane::server {
namespace {

// Checked byte by byte: only lower-case ASCII letters, digits and '_' pass, and any non-ASCII byte
// fails.
bool isAlertType(const std::string& type) {
  return std::all_of(type.begin(), type.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Looks only at the opening start-of-image marker and the first byte of the next marker; the rest
// of the file is not examined.
bool looksLikeJpeg(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

nlohmann::json reportAlert(ApiContext& context) {
  const auto contentType = context.request.header("Content-Type").value_or("");
  auto parsed = MultipartParser::parse(contentType, context.request.body);
  // The parser's own message goes back to the client as the error text.
  if (const auto* error = std::get_if<std::string>(&parsed)) throw ApiError(400, "invalid_multipart", *error);

  std::map<std::string, std::string> text;
  std::optional<std::string> image;
  for (auto& part : std::get<std::vector<MultipartPart>>(parsed)) {
    if (part.name == "image") {
      // A second image is refused rather than one of them being picked silently.
      if (image) throw ApiError(400, "invalid_multipart", "more than one image part");
      image = std::move(part.data);
    } else {
      text.emplace(part.name, std::move(part.data));  // first value of a repeated field wins
    }
  }
  const FieldReader fields(std::move(text));

  AlertRecord alert;
  const auto user = Access::user(context, fields.id("user_id"));
  alert.userId = user.id;
  if (const auto macId = fields.optionalId("mac_device_id")) {
    // macOfUser refuses a desktop of another account exactly like a missing one.
    alert.macDeviceId = Access::macOfUser(context, *macId, user.id).id;
  }
  alert.alertType = fields.string("alert_type", 64);
  if (!isAlertType(alert.alertType)) {
    throw ApiError(400, "invalid_field", "\"alert_type\" must be lower-case letters, digits and '_'");
  }
  alert.title = fields.optionalString("title", 1024).value_or("");
  alert.message = fields.optionalString("message", 8192).value_or("");
  if (image) {
    // The image part has its own limit, below the whole-body cap passed at routing.
    if (image->size() > context.options.maxAlertImageBytes) {
      throw ApiError(413, "image_too_large",
                     "the image exceeds " + std::to_string(context.options.maxAlertImageBytes) + " bytes");
    }
    if (!looksLikeJpeg(*image)) throw ApiError(400, "invalid_image", "the image is not a JPEG");
    alert.image = std::move(image);
  }
  // Last, so that a refused body costs the desktop no allowance. Alerts
  // without a desktop share their account's bucket.
  const auto rateKey =
      alert.macDeviceId ? "mac:" + std::to_string(*alert.macDeviceId) : "user:" + std::to_string(user.id);
  if (!context.alertRate.take(rateKey, context.now)) {
    throw ApiError(429, "too_many_alerts", "this desktop sent too many alerts, try again later");
  }
  alert.createdAt = context.nowStamp();
  // The new alert is inserted before trimming, so it counts toward the quota and older alerts are
  // dropped first.
  const auto id = context.storage().insertAlert(alert);
  context.storage().trimAlerts(user.id, context.options.alertQuotaCount, context.options.alertQuotaBytes);
  return success({{"alert_id", id}});
}

}  // namespace

void AlertApi::addRoutes(RouteTable& routes, const RouterOptions& options) {
  // Registered with the larger alert body cap rather than maxBodyBytes, so a photo fits.
  routes.addJson("POST", "/alerts/report_alert.php", reportAlert, options.maxAlertBodyBytes);
}

}  // namespace corvane::server
