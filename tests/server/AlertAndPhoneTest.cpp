// Alerts built the way the desktop builds them, and the phone's view of a
// desktop: requests, results, alerts and their photos.

#include "AlertBody.hpp"
#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

// Every test starts with one registered user who owns one desktop (mac) and one phone whose bearer
// token and record id are kept; sendAlert posts the multipart body that desktopAlertBody builds,
// with a fixed type and title, to the desktop alert endpoint.
class AlertAndPhone : public RouterFixture {
 protected:
  void SetUp() override {
    userId = registerUser();
    mac = registerMac(userId);
    std::tie(phoneToken, phoneId) = registerPhone();
  }

  Response sendAlert(std::int64_t macId, const std::string& message, const std::optional<std::string>& jpeg) {
    // The photo in the first test contains "--CorvaneBoundary-", which is only a prefix of this
    // boundary, so the server's parser must split only on the complete delimiter line.
    const std::string boundary = "CorvaneBoundary-3F2504E0-4F89-11D3-9A0C-0305E82C3301";
    return post("/alerts/report_alert.php",
                desktopAlertBody(boundary, userId, macId, "intruder_photo", "Intrusión", message, jpeg),
                "multipart/form-data; boundary=" + boundary);
  }

  std::int64_t userId = 0;
  Desktop mac{};
  std::string phoneToken;
  std::int64_t phoneId = 0;
};

TEST_F(AlertAndPhone, DesktopAlertIsStoredAndItsPhotoComesBackByteForByte) {
  // Photo bytes that contain CR LF, NUL and a line that looks like a delimiter.
  std::string jpeg = "\xFF\xD8\xFF\xE0";
  // The explicit length keeps every byte after the leading NUL; a plain const char* constructor
  // would stop at it and leave the photo with only its four header bytes.
  jpeg += std::string("\0\r\n--CorvaneBoundary-\r\n\xFF\xD9", 26);
  const auto response = sendAlert(mac.id, "line one\r\nline two", jpeg);
  ASSERT_EQ(response.status, 200) << response.body;
  // The id from the upload reply is the key for fetching the photo below.
  const auto alertId = json(response).at("alert_id").get<std::int64_t>();

  const auto alerts = json(get("/mobile/alerts?mac_device_id=" + std::to_string(mac.id), phoneToken)).at("alerts");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].at("alert_type"), "intruder_photo");
  EXPECT_EQ(alerts[0].at("title"), "Intrusión");
  // CR LF inside a text part must come back unchanged, not cut off or normalised.
  EXPECT_EQ(alerts[0].at("message"), "line one\r\nline two");
  EXPECT_EQ(alerts[0].at("has_image"), true);

  const auto photo = get("/mobile/alert_image?alert_id=" + std::to_string(alertId), phoneToken);
  EXPECT_EQ(photo.status, 200);
  EXPECT_EQ(photo.contentType, "image/jpeg");
  // Byte equality proves the stored image kept the NUL, the CR LF pairs and the delimiter-like
  // line.
  EXPECT_EQ(photo.body, jpeg);

  // Another account's phone cannot fetch it.
  registerUser("eve@example.com");
  const auto eve = phoneLogin("eve@example.com");
  // A phone from another account gets 404, the same answer as for an alert id that does not exist.
  EXPECT_EQ(get("/mobile/alert_image?alert_id=" + std::to_string(alertId), eve).status, 404);
}

TEST_F(AlertAndPhone, AlertWithoutDeviceIdOrPhotoIsAccepted) {
  // Id 0 makes desktopAlertBody leave out the mac_device_id part, and nullopt leaves out the image
  // part.
  ASSERT_EQ(sendAlert(0, "lid", std::nullopt).status, 200);
  // Without a mac_device_id filter the phone lists the account's alerts, so the alert that has no
  // desktop still appears.
  const auto alerts = json(get("/mobile/alerts", phoneToken)).at("alerts");
  ASSERT_EQ(alerts.size(), 1u);
  // The alert has no desktop, so the key is left out of the reply rather than sent as null.
  EXPECT_FALSE(alerts[0].contains("mac_device_id"));
  EXPECT_EQ(alerts[0].at("has_image"), false);
}

TEST_F(AlertAndPhone, PhoneRegistersPairsAndFollowsARequestToItsResult) {
  // Registering again with the same UUID updates the one record.
  const auto registered = json(postJson("/mobile/register_device",
                                        {{"ble_peripheral_uuid", "PHONE-UUID-1"},
                                         {"platform", "android"},
                                         {"device_model", "Pixel 8"},
                                         {"battery_level", 64},
                                         {"is_charging", true},
                                         {"pair_with_mac_device_id", mac.id}},
                                        phoneToken));
  // The id must match the phone registered in SetUp, so this call updates that phone rather than
  // adding a record.
  EXPECT_EQ(registered.at("mobile_device").at("id"), phoneId);
  EXPECT_EQ(registered.at("mobile_device").at("battery_level"), 64);
  const auto& desktop = registered.at("desktops").at(0);
  EXPECT_EQ(desktop.at("paired_with_this_phone"), true);
  // The phone and the desktop hold the same secret.
  EXPECT_EQ(desktop.at("shared_secret"), config(mac.id).at("shared_secret"));
  EXPECT_EQ(config(mac.id).at("paired_ble_peripheral_uuid"), "PHONE-UUID-1");

  // A second phone of the account sees the desktop but not the secret.
  const auto [otherToken, otherId] = registerPhone("PHONE-UUID-2");
  const auto seen = json(get("/mobile/desktops", otherToken)).at("desktops").at(0);
  EXPECT_EQ(seen.at("paired_with_this_phone"), false);
  EXPECT_FALSE(seen.contains("shared_secret"));

  // The returned timestamp is the key that links this request to the result the desktop reports
  // below.
  const auto requested = json(postJson("/mobile/request_capture", {{"mac_device_id", mac.id}}, phoneToken));
  const auto stamp = requested.at("capture_requested_at").get<std::string>();
  EXPECT_EQ(config(mac.id).at("capture_requested_at"), stamp);
  ASSERT_EQ(postJson("/devices/report_capture_result.php",
                     {{"mac_device_id", mac.id}, {"requested_at", stamp}, {"success", false}, {"reason", "lid_closed"}})
                .status,
            200);
  // The reply is not checked here; its effect is checked through desktop_status further down.
  postJson("/devices/report_status.php", {{"mac_device_id", mac.id}, {"status", "locked"}, {"lid_closed", true}});

  const auto results =
      json(get("/mobile/request_results?mac_device_id=" + std::to_string(mac.id), phoneToken)).at("results");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].at("kind"), "capture");
  EXPECT_EQ(results[0].at("requested_at"), stamp);
  EXPECT_EQ(results[0].at("success"), false);
  EXPECT_EQ(results[0].at("reason"), "lid_closed");
  const auto status = json(get("/mobile/desktop_status?mac_device_id=" + std::to_string(mac.id), phoneToken));
  EXPECT_EQ(status.at("desktop").at("lock_status"), "locked");
  EXPECT_EQ(status.at("desktop").at("lid_closed"), true);

  // list_mobiles carries the phone records the desktop parses.
  const auto mobiles = json(get("/devices/list_mobiles.php?user_id=" + std::to_string(userId))).at("mobile_devices");
  // Two records: the SetUp phone updated in place and the second phone; the expected order puts
  // the earlier one first.
  ASSERT_EQ(mobiles.size(), 2u);
  EXPECT_EQ(mobiles[0].at("platform"), "android");
  EXPECT_EQ(mobiles[0].at("is_charging"), true);
  EXPECT_EQ(mobiles[1].at("id"), otherId);
}

}  // namespace
}  // namespace corvane::server::testing
