// How long secrets live: the passwords typed on the phone to confirm an
// unlock or a supervision change, and the phone's session tokens.

#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

using namespace std::chrono_literals;

// Each test starts with a registered user, that user's desktop, and a phone that has logged in and
// registered.
class Secrets : public RouterFixture {
 public:
  // For the stories in the tables below.
  using RouterFixture::now;
  using RouterFixture::phoneLogin;
  using RouterFixture::postJson;

  void SetUp() override {
    userId = registerUser();
    mac = registerMac(userId);
    // registerPhone logs in and then registers with that token, so phoneToken is the session the
    // PhoneSession cases follow.
    std::tie(phoneToken, phoneId) = registerPhone();
  }

  // Posts a successful result of the given kind for this desktop; for example, "unlock" goes to
  // /devices/report_unlock_result.php.
  Response report(const std::string& kind, nlohmann::json extra = nlohmann::json::object()) {
    extra["mac_device_id"] = mac.id;
    extra["success"] = true;
    return postJson("/devices/report_" + kind + "_result.php", extra);
  }

  // Reads the desktop record straight from storage, skipping the API; it dereferences without
  // checking, so the desktop must exist.
  MacDeviceRecord stored() { return *storage.begin(false)->findMac(mac.id); }

  // Listing desktops is the call used to probe whether a token is still accepted.
  Response desktopsWith(const std::string& token) { return get("/mobile/desktops", token); }

  std::int64_t userId = 0;
  Desktop mac{};
  std::string phoneToken;
  std::int64_t phoneId = 0;
};

// A confirmation password is asked for, then something happens; is the
// password still in the desktop's configuration and in storage?
struct ConfirmationCase {
  const char* name;
  const char* kind;  // "unlock" or "supervision"
  // Runs between the request and the poll; kept says whether the password must survive it.
  std::function<void(Secrets&)> then;
  bool kept;
};

class Confirmation : public Secrets, public ::testing::WithParamInterface<ConfirmationCase> {};

// The phone sends a request carrying a confirmation password, and the desktop's config shows it.
// The case's action then runs. The next poll and the stored record must agree on whether the
// password remains.
TEST_P(Confirmation, LivesUntilTheResultAndAtMostTwoMinutes) {
  const std::string kind = GetParam().kind;
  const std::string member = "pending_" + kind + "_confirmation";
  nlohmann::json body = {{"mac_device_id", mac.id}, {"confirmation", "s3cret pass"}};
  // A supervision request also carries the new enabled value.
  if (kind == "supervision") body["enabled"] = false;
  ASSERT_EQ(postJson("/mobile/request_" + kind, body, phoneToken).status, 200);
  ASSERT_EQ(config(mac.id).at(member), "s3cret pass");

  GetParam().then(*this);
  // The poll below also gives the housekeeping its turn.
  const auto polled = config(mac.id);
  EXPECT_EQ(polled.contains(member), GetParam().kept);
  const auto record = stored();
  const auto& inStorage =
      kind == "unlock" ? record.pendingUnlockConfirmation : record.pendingSupervisionConfirmation;
  // Storage must match what the poll returned, so the password is not merely hidden from the
  // config.
  EXPECT_EQ(inStorage.has_value(), GetParam().kept);
  // The request itself is still there for the desktop to act on.
  EXPECT_TRUE(polled.contains(kind + "_requested_at"));
}

// The cases pin the deadline: at exactly two minutes the password is gone, while at 119 seconds it
// remains. A capture or supervision result leaves a pending unlock password in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, Confirmation,
    ::testing::Values(
        ConfirmationCase{"UnlockResultReported", "unlock", [](Secrets& t) { t.report("unlock"); }, false},
        ConfirmationCase{"SupervisionResultReported", "supervision", [](Secrets& t) { t.report("supervision"); },
                         false},
        ConfirmationCase{"UnlockTwoMinutesLater", "unlock", [](Secrets& t) { t.now += 2min; }, false},
        ConfirmationCase{"SupervisionTwoMinutesLater", "supervision", [](Secrets& t) { t.now += 2min; }, false},
        ConfirmationCase{"UnlockJustUnderTwoMinutes", "unlock", [](Secrets& t) { t.now += 119s; }, true},
        // Another kind's result settles nothing of this one.
        ConfirmationCase{"CaptureResultReported", "unlock",
                         [](Secrets& t) { t.report("capture", {{"requested_at", "2025-03-14T09:00:00.000Z"}}); },
                         true},
        ConfirmationCase{"SupervisionResultDoesNotSettleUnlock", "unlock",
                         [](Secrets& t) { t.report("supervision"); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What happens to the phone's first token (`phoneToken`) after a story.
struct SessionCase {
  const char* name;
  std::function<void(Secrets&)> story;
  int status;
};

class PhoneSession : public Secrets, public ::testing::WithParamInterface<SessionCase> {};

// The action runs, then the original token is probed. On 401 the error must be invalid_token, and
// the session looked up by Tokens::digest of the token must be gone.
TEST_P(PhoneSession, ExpiresUnusedAndEndsOnLogoutOrWithItsPhone) {
  GetParam().story(*this);
  const auto response = desktopsWith(phoneToken);
  EXPECT_EQ(response.status, GetParam().status) << response.body;
  if (GetParam().status == 401) {
    EXPECT_EQ(json(response).at("error"), "invalid_token");
    EXPECT_FALSE(storage.begin(false)->findPhoneSession(Tokens::digest(phoneToken)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneSession,
    ::testing::Values(
        SessionCase{"UsedEveryTwoMonthsLivesOn",
                    [](Secrets& t) {
                      // Four uses 60 days apart add up to 240 days, well past 90, yet each use
                      // falls within 90 days of the previous one, so expiry slides with use.
                      for (int i = 0; i < 4; ++i) {
                        t.now += std::chrono::days(60);
                        ASSERT_EQ(t.desktopsWith(t.phoneToken).status, 200) << i;
                      }
                    },
                    200},
        SessionCase{"UnusedJustUnder90Days", [](Secrets& t) { t.now += std::chrono::days(90) - 1min; }, 200},
        SessionCase{"UnusedFor90Days", [](Secrets& t) { t.now += std::chrono::days(90); }, 401},
        SessionCase{"LoggedOut",
                    [](Secrets& t) {
                      // A second session for the same user is made first, so the logout can be
                      // shown to end only the caller's session.
                      const auto other = t.phoneLogin();
                      ASSERT_EQ(t.postJson("/mobile/logout", nlohmann::json::object(), t.phoneToken).status, 200);
                      // Only the caller's session ends.
                      EXPECT_EQ(t.desktopsWith(other).status, 200);
                      // Once ended, the token cannot even log out again; that call is refused with
                      // 401.
                      EXPECT_EQ(t.postJson("/mobile/logout", nlohmann::json::object(), t.phoneToken).status, 401);
                    },
                    401},
        SessionCase{"PhoneDeletedByTheDesktop",
                    [](Secrets& t) {
                      // The desktop deletes the phone using its own session token; the session
                      // that registered the phone must end with it.
                      ASSERT_EQ(t.postJson("/devices/delete_mobile.php", {{"mobile_device_id", t.phoneId},
                                                                          {"caller_type", "mac"},
                                                                          {"caller_device_id", t.mac.id},
                                                                          {"caller_token", t.mac.sessionToken}})
                                    .status,
                                200);
                    },
                    401},
        // A second login, used daily, keeps only itself alive.
        SessionCase{"ALaterLoginKeepsNoOlderTokenAlive",
                    [](Secrets& t) {
                      // The first token's last use is at setup. The second login comes at day 60,
                      // and 31 daily uses carry the clock to day 91. The first token has then gone
                      // 91 days unused and expires, while the later one stays valid.
                      t.now += std::chrono::days(60);
                      const auto later = t.phoneLogin();
                      for (int day = 0; day < 31; ++day) {
                        t.now += std::chrono::days(1);
                        ASSERT_EQ(t.desktopsWith(later).status, 200) << day;
                      }
                    },
                    401}),
    [](const auto& info) { return std::string(info.param.name); });

// Registration at day 80 counts as a use. The probe at day 169 is 89 days later and succeeds, and
// it is itself a use. Day 259 is exactly 90 days after that, so the token is refused.
TEST_F(Secrets, ALoggedInPhoneThatRegistersStillExpiresByItsLastUse) {
  // Registering the phone is a use like any other; the session slides from it.
  now += std::chrono::days(80);
  ASSERT_EQ(postJson("/mobile/register_device", {{"ble_peripheral_uuid", "PHONE-UUID-1"}}, phoneToken).status, 200);
  now += std::chrono::days(89);
  EXPECT_EQ(desktopsWith(phoneToken).status, 200);
  now += std::chrono::days(90);
  EXPECT_EQ(desktopsWith(phoneToken).status, 401);
}

}  // namespace
}  // namespace corvane::server::testing
