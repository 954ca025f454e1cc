// Requests from someone who knows no ids: every endpoint that names an id
// answers an unknown one exactly like a missing record, and an address
// that names many unknown ids is refused for a while, whatever it asks.

#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

// One request naming the id `{id}` (or, for the phone's calls, with the
// phone's token).
struct IdRequest {
  const char* name;
  const char* method;
  std::string target;
  std::string body;
  bool withPhoneToken;
  int unknownStatus;
  const char* unknownError;
};

class Guessing : public RouterFixture, public ::testing::WithParamInterface<IdRequest> {
 protected:
  void SetUp() override {
    userId = registerUser();
    mac = registerMac(userId);
    std::tie(phoneToken, phoneId) = registerPhone();
  }

  static std::string fill(std::string text, std::int64_t id) {
    for (auto at = text.find("{id}"); at != std::string::npos; at = text.find("{id}")) {
      text.replace(at, 4, std::to_string(id));
    }
    return text;
  }

  Response send(const IdRequest& r, std::int64_t id) {
    const auto bearer = r.withPhoneToken ? phoneToken : std::string();
    if (std::string(r.method) == "GET") return get(fill(r.target, id), bearer);
    return post(fill(r.target, id), fill(r.body, id), "application/json", bearer);
  }

  // Everything the account's desktop and phone can read back.
  nlohmann::json snapshot() {
    return {config(mac.id), json(get("/mobile/desktops", phoneToken)),
            json(get("/devices/list_mobiles.php?user_id=" + std::to_string(userId)))};
  }

  std::int64_t userId = 0;
  Desktop mac{};
  std::string phoneToken;
  std::int64_t phoneId = 0;
};

TEST_P(Guessing, UnknownIdsAnswerNotFoundAndTooManyLockTheAddressOut) {
  const auto& r = GetParam();
  const auto before = snapshot();
  remoteAddress = "10.6.6.6";

  // Ids next to real ones, and the small numbers sequential ids used to be.
  const std::int64_t guesses[] = {1, 2, 3, mac.id + 1, mac.id - 1, userId + 1, phoneId + 1};
  for (const auto id : guesses) {
    const auto response = send(r, id);
    EXPECT_EQ(response.status, r.unknownStatus) << id << " " << response.body;
    EXPECT_EQ(json(response).at("error"), r.unknownError) << id;
  }
  // Naming the same unknown id again costs nothing more: a desktop whose
  // record is gone may poll it for ever without locking its network out.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(send(r, 3).status, r.unknownStatus);

  for (std::int64_t id = 100; id < 113; ++id) send(r, id);  // twenty distinct unknown ids in all
  const auto refused = send(r, 200);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(json(refused).at("error"), "too_many_attempts");
  // Even a real id is refused to that address now...
  EXPECT_EQ(get("/devices/get_config.php?mac_device_id=" + std::to_string(mac.id)).status, 429);
  // ...but not to the desktop's own address, nor to it once the window passed.
  remoteAddress = "127.0.0.1";
  EXPECT_EQ(snapshot(), before);
  remoteAddress = "10.6.6.6";
  now += std::chrono::minutes(15);
  EXPECT_EQ(get("/devices/get_config.php?mac_device_id=" + std::to_string(mac.id)).status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, Guessing,
    ::testing::Values(
        IdRequest{"ReadConfig", "GET", "/devices/get_config.php?mac_device_id={id}", "", false, 404,
                  "unknown_mac_device"},
        IdRequest{"SwitchSupervisionOff", "POST", "/devices/update_config.php",
                  R"({"mac_device_id":{id},"supervision_enabled":false})", false, 404, "unknown_mac_device"},
        IdRequest{"ListPhones", "GET", "/devices/list_mobiles.php?user_id={id}", "", false, 404, "unknown_user"},
        IdRequest{"ReportStatus", "POST", "/devices/report_status.php", R"({"mac_device_id":{id},"status":"unlocked"})",
                  false, 404, "unknown_mac_device"},
        IdRequest{"AddTrustedNetwork", "POST", "/devices/add_trusted_network.php",
                  R"({"user_id":{id},"mac_device_id":{id},"ssid":"Evil"})", false, 404, "unknown_mac_device"},
        IdRequest{"MintDesktop", "POST", "/devices/register_mac.php", R"({"user_id":{id},"name":"Mine"})", false, 404,
                  "unknown_user"},
        IdRequest{"DeletePhone", "POST", "/devices/delete_mobile.php",
                  R"({"mobile_device_id":{id},"caller_type":"mac","caller_device_id":{id},"caller_token":"x"})",
                  false, 404, "unknown_mobile_device"},
        // A phone of another account asking about a desktop it cannot see.
        IdRequest{"PhoneRequestsUnlock", "POST", "/mobile/request_unlock", R"({"mac_device_id":{id}})", true, 404,
                  "unknown_mac_device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Guessing, AnotherAccountsDesktopCountsAsAnUnknownId) {
  registerUser("eve@example.com");
  const auto eve = phoneLogin("eve@example.com");
  remoteAddress = "10.6.6.6";
  for (int i = 0; i < 20; ++i) {
    // The same real desktop, alternating with unknown ids: the real one is
    // answered as unknown and counts once, like any other id.
    ASSERT_EQ(get("/mobile/desktop_status?mac_device_id=" + std::to_string(i == 0 ? mac.id : 500 + i), eve).status,
              404);
  }
  EXPECT_EQ(get("/mobile/desktop_status?mac_device_id=" + std::to_string(mac.id), eve).status, 429);
}

}  // namespace
}  // namespace corvane::server::testing
