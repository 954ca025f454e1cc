// Bad input of every kind gets a JSON error object and an error status,
// stores nothing, and the service keeps answering.

#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

// One refused-request case; name becomes the suffix of the generated test name, and status and
// error are the expected HTTP status and JSON "error" code.
struct BadRequest {
  const char* name;
  const char* method;
  std::string target;  // after /api/v1; "{mac}" and "{user}" are replaced
  std::string body;
  std::string contentType;
  // When false, no Authorization header is sent, so phone endpoints answer 401 missing_token.
  bool withPhoneToken;
  int status;
  const char* error;
};

// Fixture with one user, one desktop and one phone token, so placeholders in a case resolve to
// records that really exist.
class AccountWithDesktop : public RouterFixture {
 protected:
  void SetUp() override {
    userId = registerUser();
    mac = registerMac(userId);
    phoneToken = registerPhone().first;
  }

  // Replaces every occurrence and searches again from the start after each one, e.g. "{mac}/{mac}"
  // with "7" gives "7/7".
  static std::string fill(std::string text, const std::string& key, const std::string& value) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), value);
    return text;
  }

  // Works on both target and body, so a case can point at the fixture's own user and desktop ids.
  std::string substitute(const std::string& text) const {
    return fill(fill(text, "{mac}", std::to_string(mac.id)), "{user}", std::to_string(userId));
  }

  // Everything a client can read back about the account.
  nlohmann::json snapshot() {
    const auto id = std::to_string(mac.id);
    return {config(mac.id),
            json(get("/devices/list_mobiles.php?user_id=" + std::to_string(userId))),
            json(get("/devices/list_trusted_networks.php?mac_device_id=" + id)),
            json(get("/mobile/desktops", phoneToken)),
            json(get("/mobile/alerts", phoneToken)),
            json(get("/mobile/request_results?mac_device_id=" + id, phoneToken))};
  }

  std::int64_t userId = 0;
  Desktop mac{};
  std::string phoneToken;
};

class BadInput : public AccountWithDesktop, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(BadInput, IsRefusedWithAJsonErrorAndChangesNothing) {
  const auto& c = GetParam();
  const auto before = snapshot();

  // The prefix and placeholders are applied here, so each table entry stays short and holds no
  // ids.
  auto request = *Request::fromTarget(c.method, "/api/v1" + substitute(c.target), substitute(c.body), c.contentType);
  if (c.withPhoneToken) request.headers.emplace_back("Authorization", "Bearer " + phoneToken);
  const auto response = send(request);

  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.contentType, "application/json");
  // nlohmann::json::parse throws on a body that is not JSON, which fails the test, so an HTML or
  // empty error page cannot pass.
  const auto reply = nlohmann::json::parse(response.body);
  EXPECT_EQ(reply.at("status"), "error");
  EXPECT_EQ(reply.at("error"), c.error);
  // The human-readable message must not be empty, besides the machine code checked above.
  EXPECT_FALSE(reply.at("message").get<std::string>().empty());
  // Equal snapshots mean the refused request left nothing behind, including writes made before
  // validation failed.
  EXPECT_EQ(snapshot(), before);
}

const std::string kJson = "application/json";
const std::string kForm = "application/x-www-form-urlencoded";
// Boundary "B" matches the delimiter that multipart() writes.
const std::string kMultipart = "multipart/form-data; boundary=B";

// Wraps each field in a "--B" part; a field named "image" becomes a JPEG file part, and a closing
// "--B--" ends the body. For example {{"user_id","1"}} gives one part and then the terminator.
std::string multipart(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    body += name == "image" ? "; filename=\"alert.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" : "\r\n\r\n";
    body += value + "\r\n";
  }
  return body + "--B--\r\n";
}

// Login and pairing-code cases; the SQL-like code must be treated as an unknown code and must not
// match anything.
INSTANTIATE_TEST_SUITE_P(
    Accounts, BadInput,
    ::testing::Values(
        BadRequest{"LoginBrokenEscape", "POST", "/login.php", "email=a%zz&password=x", kForm, false, 400, "invalid_form"},
        BadRequest{"LoginNoPassword", "POST", "/login.php", "email=ana@example.com", kForm, false, 400, "missing_field"},
        BadRequest{"RedeemCodeNotString", "POST", "/devices/redeem_pairing_code.php", R"({"code":12345678})", kJson,
                   false, 400, "invalid_field"},
        BadRequest{"RedeemUnknownCode", "POST", "/devices/redeem_pairing_code.php", R"({"code":"' OR 1=1 --"})",
                   kJson, false, 400, "invalid_pairing_code"}),
    [](const auto& info) { return info.param.name; });

// Desktop endpoint cases: type, range and presence checks, size and routing errors;
// 18446744073709551615 is 2^64−1, outside the signed 64-bit range of an id.
INSTANTIATE_TEST_SUITE_P(
    Desktop, BadInput,
    ::testing::Values(
        BadRequest{"TruncatedJson", "POST", "/devices/register_mac.php", R"({"user_id":{user},)", kJson, false, 400,
                   "invalid_json"},
        BadRequest{"JsonArray", "POST", "/devices/register_mac.php", "[1,2]", kJson, false, 400, "invalid_json"},
        BadRequest{"EmptyBody", "POST", "/devices/update_config.php", "", kJson, false, 400, "invalid_json"},
        BadRequest{"UserIdAsString", "POST", "/devices/register_mac.php", R"({"user_id":"{user}","name":"D"})", kJson,
                   false, 400, "invalid_field"},
        BadRequest{"UserIdFraction", "POST", "/devices/register_mac.php", R"({"user_id":1.5,"name":"D"})", kJson,
                   false, 400, "invalid_field"},
        BadRequest{"UserIdHuge", "POST", "/devices/register_mac.php",
                   R"({"user_id":18446744073709551615,"name":"D"})", kJson, false, 400, "invalid_field"},
        BadRequest{"UnknownUser", "POST", "/devices/register_mac.php", R"({"user_id":9999,"name":"D"})", kJson, false,
                   404, "unknown_user"},
        BadRequest{"NameTooLong", "POST", "/devices/register_mac.php",
                   R"({"user_id":{user},"name":")" + std::string(300, 'n') + "\"}", kJson, false, 400,
                   "invalid_field"},
        BadRequest{"ConfigIdIsSql", "GET", "/devices/get_config.php?mac_device_id=1%20OR%201%3D1", "", "", false, 400,
                   "invalid_field"},
        BadRequest{"ConfigUnknownId", "GET", "/devices/get_config.php?mac_device_id=424242", "", "", false, 404,
                   "unknown_mac_device"},
        BadRequest{"ConfigNoId", "GET", "/devices/get_config.php", "", "", false, 400, "missing_field"},
        BadRequest{"OneThresholdOnly", "POST", "/devices/update_config.php",
                   R"({"mac_device_id":{mac},"rssi_lock_threshold":-70,"force":true})", kJson, false, 400,
                   "missing_field"},
        BadRequest{"ThresholdAsText", "POST", "/devices/update_config.php",
                   R"({"mac_device_id":{mac},"rssi_lock_threshold":"-70","rssi_unlock_threshold":-55,"force":true})",
                   kJson, false, 400, "invalid_field"},
        BadRequest{"ThresholdOutOfRange", "POST", "/devices/update_config.php",
                   R"({"mac_device_id":{mac},"rssi_lock_threshold":-1e300,"rssi_unlock_threshold":-55,"force":true})",
                   kJson, false, 400, "invalid_field"},
        // The valid flag in front of the bad one must not be stored alone.
        BadRequest{"GoodFlagThenBadFlag", "POST", "/devices/update_config.php",
                   R"({"mac_device_id":{mac},"supervision_enabled":false,"require_unlock_confirmation":"no"})", kJson,
                   false, 400, "invalid_field"},
        BadRequest{"NothingToUpdate", "POST", "/devices/update_config.php", R"({"mac_device_id":{mac}})", kJson, false,
                   400, "nothing_to_update"},
        BadRequest{"StatusUnknownWord", "POST", "/devices/report_status.php",
                   R"({"mac_device_id":{mac},"status":"asleep"})", kJson, false, 400, "invalid_field"},
        BadRequest{"RssiMissing", "POST", "/devices/report_rssi.php", R"({"mac_device_id":{mac}})", kJson, false, 400,
                   "missing_field"},
        BadRequest{"BytesAsNumber", "POST", "/devices/report_rssi.php",
                   R"({"mac_device_id":{mac},"rssi":-60,"total_ram_bytes":17179869184})", kJson, false, 400,
                   "invalid_field"},
        BadRequest{"BytesNotDigits", "POST", "/devices/report_rssi.php",
                   R"({"mac_device_id":{mac},"rssi":-60,"free_disk_bytes":"12a"})", kJson, false, 400,
                   "invalid_field"},
        BadRequest{"BatteryOver100", "POST", "/devices/report_rssi.php",
                   R"({"mac_device_id":{mac},"rssi":-60,"battery_level":101})", kJson, false, 400, "invalid_field"},
        BadRequest{"ResultWithoutSuccess", "POST", "/devices/report_unlock_result.php", R"({"mac_device_id":{mac}})",
                   kJson, false, 400, "missing_field"},
        BadRequest{"CaptureResultWithoutStamp", "POST", "/devices/report_capture_result.php",
                   R"({"mac_device_id":{mac},"success":true})", kJson, false, 400, "missing_field"},
        BadRequest{"EmptyPushToken", "POST", "/devices/register_push_token.php",
                   R"({"mac_device_id":{mac},"push_token":""})", kJson, false, 400, "missing_field"},
        BadRequest{"ListMobilesUserIsText", "GET", "/devices/list_mobiles.php?user_id=abc", "", "", false, 400,
                   "invalid_field"},
        BadRequest{"TrustedNetworkOfWrongUser", "POST", "/devices/add_trusted_network.php",
                   R"({"user_id":9999,"mac_device_id":{mac},"ssid":"x"})", kJson, false, 404, "unknown_mac_device"},
        BadRequest{"TrustedNetworkEmptySsid", "POST", "/devices/add_trusted_network.php",
                   R"({"user_id":{user},"mac_device_id":{mac},"ssid":""})", kJson, false, 400, "missing_field"},
        BadRequest{"BodyOverTheLimit", "POST", "/devices/report_status.php",
                   R"({"mac_device_id":{mac},"status":"locked","pad":")" + std::string(70000, 'x') + "\"}", kJson,
                   false, 413, "body_too_large"},
        BadRequest{"UnknownEndpoint", "GET", "/devices/get_everything.php", "", "", false, 404, "not_found"},
        BadRequest{"WrongMethod", "GET", "/devices/update_config.php", "", "", false, 405, "method_not_allowed"}),
    [](const auto& info) { return info.param.name; });

// Alert upload cases; the unterminated body lacks the closing "--B--", and the oversized image is
// the JPEG magic followed by 5 MiB of filler.
INSTANTIATE_TEST_SUITE_P(
    Alerts, BadInput,
    ::testing::Values(
        BadRequest{"NotMultipart", "POST", "/alerts/report_alert.php", R"({"user_id":1})", kJson, false, 400,
                   "invalid_multipart"},
        BadRequest{"MultipartUnterminated", "POST", "/alerts/report_alert.php",
                   "--B\r\nContent-Disposition: form-data; name=\"user_id\"\r\n\r\n1", kMultipart, false, 400,
                   "invalid_multipart"},
        BadRequest{"NoUser", "POST", "/alerts/report_alert.php", multipart({{"alert_type", "intruder_photo"}}),
                   kMultipart, false, 400, "missing_field"},
        BadRequest{"UserIsSql", "POST", "/alerts/report_alert.php",
                   multipart({{"user_id", "1; DROP TABLE alerts"}, {"alert_type", "intruder_photo"}}), kMultipart,
                   false, 400, "invalid_field"},
        BadRequest{"AlertTypeWithSpaces", "POST", "/alerts/report_alert.php",
                   multipart({{"user_id", "{user}"}, {"alert_type", "Bad Type"}}), kMultipart, false, 400,
                   "invalid_field"},
        BadRequest{"MacOfNobody", "POST", "/alerts/report_alert.php",
                   multipart({{"user_id", "{user}"}, {"mac_device_id", "777"}, {"alert_type", "intruder_photo"}}),
                   kMultipart, false, 404, "unknown_mac_device"},
        BadRequest{"ImageNotJpeg", "POST", "/alerts/report_alert.php",
                   multipart({{"user_id", "{user}"}, {"alert_type", "intruder_photo"}, {"image", "GIF89a"}}),
                   kMultipart, false, 400, "invalid_image"},
        BadRequest{"ImageTooLarge", "POST", "/alerts/report_alert.php",
                   multipart({{"user_id", "{user}"},
                              {"alert_type", "intruder_photo"},
                              {"image", "\xFF\xD8\xFF" + std::string(5 * 1024 * 1024, 'j')}}),
                   kMultipart, false, 413, "image_too_large"},
        BadRequest{"MessageNotUtf8", "POST", "/alerts/report_alert.php",
                   multipart({{"user_id", "{user}"}, {"alert_type", "intruder_photo"}, {"message", "\xFF\xFE"}}),
                   kMultipart, false, 400, "invalid_field"}),
    [](const auto& info) { return info.param.name; });

// Phone endpoint cases, split between a missing token (withPhoneToken false) and bad fields sent
// with a valid token.
INSTANTIATE_TEST_SUITE_P(
    Phone, BadInput,
    ::testing::Values(
        BadRequest{"NoToken", "GET", "/mobile/desktops", "", "", false, 401, "missing_token"},
        BadRequest{"LockWithoutToken", "POST", "/mobile/request_lock", R"({"mac_device_id":{mac}})", kJson, false, 401,
                   "missing_token"},
        BadRequest{"SupervisionWithoutEnabled", "POST", "/mobile/request_supervision", R"({"mac_device_id":{mac}})",
                   kJson, true, 400, "missing_field"},
        BadRequest{"UnlockConfirmationNotText", "POST", "/mobile/request_unlock",
                   R"({"mac_device_id":{mac},"confirmation":42})", kJson, true, 400, "invalid_field"},
        BadRequest{"LockUnknownDesktop", "POST", "/mobile/request_lock", R"({"mac_device_id":31337})", kJson, true,
                   404, "unknown_mac_device"},
        BadRequest{"AlertImageUnknown", "GET", "/mobile/alert_image?alert_id=5", "", "", true, 404, "unknown_alert"},
        BadRequest{"ResultsLimitTooBig", "GET", "/mobile/request_results?mac_device_id={mac}&limit=100000", "", "",
                   true, 400, "invalid_field"},
        // The phone record would be written before the pairing fails: the
        // whole request must be undone.
        BadRequest{"RegisterPhonePairingOtherAccount", "POST", "/mobile/register_device",
                   R"({"ble_peripheral_uuid":"NEW-UUID","pair_with_mac_device_id":31337})", kJson, true, 404,
                   "unknown_mac_device"}),
    [](const auto& info) { return info.param.name; });

// A token that is present but unknown gives invalid_token, which differs from missing_token in the
// table cases.
TEST_F(AccountWithDesktop, WrongPhoneTokenIsRefused) {
  const auto response = get("/mobile/desktops", "not-a-token");
  EXPECT_EQ(response.status, 401);
  EXPECT_EQ(json(response).at("error"), "invalid_token");
}

TEST_F(AccountWithDesktop, SqlMetacharactersAreStoredAsPlainText) {
  const std::string evil = "Robert'); DROP TABLE users;-- \"%_\\";
  // The desktop's existing id makes this an update, which is why the list below still holds one
  // desktop.
  const auto reply = postJson("/devices/register_mac.php", {{"user_id", userId},
                                                            {"mac_device_id", mac.id},
                                                            {"name", evil},
                                                            {"hardware_uuid", evil},
                                                            {"os_version", evil}});
  ASSERT_EQ(reply.status, 200);
  const auto desktops = json(get("/mobile/desktops", phoneToken)).at("desktops");
  ASSERT_EQ(desktops.size(), 1u);
  // Quotes, semicolons, comment markers, % and _ must come back exactly as sent.
  EXPECT_EQ(desktops[0].at("name"), evil);
  EXPECT_EQ(desktops[0].at("os_version"), evil);
  // A LIKE-style pattern is no wildcard either.
  EXPECT_EQ(postForm("/login.php", "email=%25%40example.com&password=correct+horse").status, 401);
  // The same password works with the real address, so the 401 above comes from the email alone.
  EXPECT_EQ(postForm("/login.php", "email=ana%40example.com&password=correct+horse").status, 200);
}

}  // namespace
}  // namespace corvane::server::testing
