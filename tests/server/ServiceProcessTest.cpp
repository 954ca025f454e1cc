// The real corvane-service over loopback: HTTP round trips, multipart through
// the socket front end, restarts on the same database, HTTPS, and the
// refusal of plain HTTP off loopback.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ServiceProcess.hpp"
#include "TestCertificate.hpp"

namespace corvane::server::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class TempDir {
 public:
  // mkdtemp replaces the XXXXXX in pattern in place, giving a fresh directory that the destructor
  // removes recursively.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "corvane-service-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Records a failure when no reply arrived, but still returns a null JSON value so the caller keeps
// running.
json body(const httplib::Result& result) {
  EXPECT_TRUE(result) << "no reply";
  return result ? json::parse(result->body) : json();
}

// The same boundary must appear both in the body and in the Content-Type header of the alert
// upload.
constexpr const char* kBoundary = "CorvaneBoundary-00000000-1111-2222-3333-444444444444";

// Builds the multipart body by hand: five text fields, then the image part. Each value is followed
// by CRLF before the next delimiter, and the closing delimiter ends with "--".
std::string alertBody(std::int64_t userId, std::int64_t macId, const std::string& jpeg) {
  std::string b;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"user_id", std::to_string(userId)},
           {"mac_device_id", std::to_string(macId)},
           {"alert_type", "keyboard_activity_while_away"},
           {"title", "t"},
           {"message", "m"}}) {
    b += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
         "\r\n";
  }
  b += std::string("--") + kBoundary +
       "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"alert.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
       jpeg + "\r\n--" + kBoundary + "--\r\n";
  return b;
}

// Creates an account with a desktop, a phone, a trusted network, an alert
// and a request result; returns the ids the later checks need.
struct Seeded {
  std::int64_t userId, macId;
  std::string phoneToken;
};

// The order matters: register_mac needs the user id, and the phone calls need the login token as a
// bearer. Only the alert's status is checked here; the other replies are ignored, and their
// effects show up in the before/after comparison.
Seeded seed(httplib::Client& client, const std::string& jpeg) {
  const auto user = body(client.Post("/api/v1/register.php", "name=Ana&email=ana%40example.com&password=correct+horse",
                                     "application/x-www-form-urlencoded"));
  const std::int64_t userId = user.at("user").at("id");
  const auto mac = body(client.Post("/api/v1/devices/register_mac.php",
                                    json{{"user_id", userId}, {"name", "Desk"}}.dump(), "application/json"));
  const std::int64_t macId = mac.at("mac_device_id");
  const std::string phoneToken = body(client.Post("/api/v1/mobile/login",
                                                  json{{"email", "ana@example.com"}, {"password", "correct horse"}}.dump(),
                                                  "application/json"))
                                     .at("token");
  const httplib::Headers auth = {{"Authorization", "Bearer " + phoneToken}};
  client.Post("/api/v1/mobile/register_device", auth,
              json{{"ble_peripheral_uuid", "UUID-1"}, {"pair_with_mac_device_id", macId}}.dump(), "application/json");
  client.Post("/api/v1/devices/add_trusted_network.php",
              json{{"user_id", userId}, {"mac_device_id", macId}, {"ssid", "Home"}}.dump(), "application/json");
  // The lock request and the reported unlock result give request_results something to return after
  // the restart.
  client.Post("/api/v1/mobile/request_lock", auth, json{{"mac_device_id", macId}}.dump(), "application/json");
  client.Post("/api/v1/devices/report_unlock_result.php",
              json{{"mac_device_id", macId}, {"success", true}}.dump(), "application/json");
  const auto alert = client.Post("/api/v1/alerts/report_alert.php", alertBody(userId, macId, jpeg),
                                 std::string("multipart/form-data; boundary=") + kBoundary);
  EXPECT_EQ(alert->status, 200) << alert->body;
  return {userId, macId, phoneToken};
}

// The explicit length of 11 is needed because the literal contains a NUL byte. The CRLF and "--"
// inside it make the image bytes resemble multipart framing.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\r\n--\0\xFF\xD9", 11);

TEST(ServiceProcess, ServesOverHttpAndKeepsEveryRecordAcrossARestart) {
  TempDir dir;
  const auto db = (dir / "corvane.db").string();
  json before;
  Seeded seeded{};
  {
    // Port 0 lets the system pick a free port; start returns the address the service announces
    // with the real port.
    ServiceProcess service({"--db", db, "--listen", "127.0.0.1:0"});
    const auto address = service.start();
    ASSERT_TRUE(address) << service.errorOutput();
    ASSERT_EQ(address->rfind("http://127.0.0.1:", 0), 0u) << *address;
    httplib::Client client(*address);
    seeded = seed(client, kJpeg);

    // Bad requests on the wire get JSON errors and the service keeps going.
    const auto bad = client.Post("/api/v1/devices/update_config.php", "{not json", "application/json");
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(json::parse(bad->body).at("error"), "invalid_json");
    // A 7 MiB upload must be refused with 413 and a JSON error body, not a dropped connection.
    const auto huge = client.Post("/api/v1/alerts/report_alert.php", std::string(7 * 1024 * 1024, 'x'),
                                  std::string("multipart/form-data; boundary=") + kBoundary);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    EXPECT_EQ(json::parse(huge->body).at("status"), "error");

    const auto id = std::to_string(seeded.macId);
    const httplib::Headers auth = {{"Authorization", "Bearer " + seeded.phoneToken}};
    // Snapshot of five read endpoints taken before the stop, to compare against the restarted
    // service.
    before = {body(client.Get("/api/v1/devices/get_config.php?mac_device_id=" + id)),
              body(client.Get("/api/v1/devices/list_mobiles.php?user_id=" + std::to_string(seeded.userId))),
              body(client.Get("/api/v1/devices/list_trusted_networks.php?mac_device_id=" + id)),
              body(client.Get("/api/v1/mobile/alerts", auth)),
              body(client.Get("/api/v1/mobile/request_results?mac_device_id=" + id, auth))};
    // before[3] is the phone's alert list and holds exactly the one alert from seed.
    EXPECT_EQ(before[3].at("alerts").size(), 1u);
    // stop sends SIGTERM; an exit status of 0 means the service shut down cleanly on that signal.
    EXPECT_EQ(service.stop(), 0);
  }

  // A second process opens the same database file on a new port, and the phone token from the
  // first run must still be accepted.
  ServiceProcess again({"--db", db, "--listen", "127.0.0.1:0"});
  const auto address = again.start();
  ASSERT_TRUE(address) << again.errorOutput();
  httplib::Client client(*address);
  const auto id = std::to_string(seeded.macId);
  const httplib::Headers auth = {{"Authorization", "Bearer " + seeded.phoneToken}};
  const json after = {body(client.Get("/api/v1/devices/get_config.php?mac_device_id=" + id)),
                      body(client.Get("/api/v1/devices/list_mobiles.php?user_id=" + std::to_string(seeded.userId))),
                      body(client.Get("/api/v1/devices/list_trusted_networks.php?mac_device_id=" + id)),
                      body(client.Get("/api/v1/mobile/alerts", auth)),
                      body(client.Get("/api/v1/mobile/request_results?mac_device_id=" + id, auth))};
  // JSON equality compares every member, so ids, stamps and list order must all survive the
  // restart.
  EXPECT_EQ(after, before);
  const auto login = client.Post("/api/v1/login.php", "email=ana%40example.com&password=correct+horse",
                                 "application/x-www-form-urlencoded");
  // Logging in with the original password still succeeds after the restart.
  EXPECT_EQ(body(login).at("status"), "success");
  const auto alertId = std::to_string(after[3].at("alerts").at(0).at("id").get<std::int64_t>());
  const auto photo = client.Get("/api/v1/mobile/alert_image?alert_id=" + alertId, auth);
  ASSERT_TRUE(photo);
  // The image must come back byte for byte, including the NUL and the delimiter-like bytes.
  EXPECT_EQ(photo->body, kJpeg);
  EXPECT_EQ(photo->get_header_value("Content-Type"), "image/jpeg");
}

TEST(ServiceProcess, RefusesPlainHttpOffLoopback) {
  ServiceProcess service({"--db", ":memory:", "--listen", "0.0.0.0:0"});
  EXPECT_FALSE(service.start());
  EXPECT_NE(service.errorOutput().find("refusing plain HTTP"), std::string::npos);
  EXPECT_EQ(service.wait(), 2);
}

// The client trusts only the generated certificate and turns verification on, so the request
// succeeds only if the service presents that certificate.
TEST(ServiceProcess, ServesHttpsWithTheGivenCertificate) {
  TestCertificate tls;
  ASSERT_TRUE(tls.made());
  const auto cert = tls.certificate();
  const auto key = tls.key();

  ServiceProcess service({"--db", ":memory:", "--listen", "127.0.0.1:0", "--cert", cert, "--key", key});
  const auto address = service.start();
  ASSERT_TRUE(address) << service.errorOutput();
  // With --cert and --key the announced address uses the https scheme.
  ASSERT_EQ(address->rfind("https://127.0.0.1:", 0), 0u) << *address;

  httplib::Client client(*address);
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  const auto reply = client.Post("/api/v1/register.php", "name=A&email=a%40b.c&password=longenough",
                                 "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(json::parse(reply->body).at("status"), "success");
}

}  // namespace
}  // namespace corvane::server::testing
