// The desktop's endpoints: registration, configuration, the thresholds
// conflict rule, pairing with its shared secret and the caller check.

#include "RouterFixture.hpp"

namespace corvane::server::testing {
namespace {

// Each test starts with one registered account and one desktop registered to it. The members are
// public so the parameter tables' lambdas can read them.
class DeviceApi : public RouterFixture {
 protected:
  void SetUp() override {
    userId = registerUser();
    mac = registerMac(userId);
  }

 public:
  std::int64_t userId = 0;
  Desktop mac{};
};

// Every id must lie in [2^40, 2^53). The lower bound keeps ids large, and the upper bound keeps
// them within the integers a JSON number held as a double carries exactly.
TEST_F(DeviceApi, IdsAreLargeRandomIntegersThatTravelAsJsonIntegers) {
  const auto second = registerMac(userId);
  const auto phoneId = registerPhone().second;
  for (const auto id : {userId, mac.id, second.id, phoneId}) {
    EXPECT_GE(id, std::int64_t{1} << 40);
    EXPECT_LT(id, std::int64_t{1} << 53);
  }
  // Two desktops registered one after the other must be more than 1000 apart, which rules out ids
  // counted up one at a time.
  EXPECT_GT(std::abs(second.id - mac.id), 1000) << "desktop ids look sequential";
  const auto reply = json(get("/mobile/desktops", phoneLogin())).at("desktops");
  ASSERT_EQ(reply.size(), 2u);
  // The id must reach the phone as a JSON integer, not as a string or a float.
  EXPECT_TRUE(reply[0].at("id").is_number_integer());
}

// register_mac.php called by the owner's desktop and by others. Refused
// calls change nothing: the desktop's record and token and both accounts'
// desktops stay as they were.
struct RegisterCase {
  const char* name;
  // Takes the fixture so the body can use ids that exist only after `SetUp`.
  std::function<nlohmann::json(const DeviceApi&)> body;  // besides "name"
  int status;
  const char* error;
  bool sameRecord;       // the reply names the owner's desktop
  bool tokenIssued;      // the reply carries a session token
  bool ownerTokenKept;   // the token the desktop held still counts
};

// Adds a second account so cases can aim the owner's desktop at an account that does not own it.
class Registration : public DeviceApi, public ::testing::WithParamInterface<RegisterCase> {
 public:
  std::int64_t eveId = 0;

 protected:
  void SetUp() override {
    DeviceApi::SetUp();
    eveId = registerUser("eve@example.com");
  }
  // Counts an account's desktops through a read-only transaction.
  std::size_t desktopsOf(std::int64_t user) { return storage.begin(false)->listMacs(user).size(); }
};

// Snapshots the desktop record and both accounts' desktop counts, sends the call, then compares.
// The token check compares the stored digest with the digest of the token issued at setup; equal
// means the desktop's old token still counts.
TEST_P(Registration, KeepsTheTokenAndRefusesOtherAccounts) {
  const auto& c = GetParam();
  const auto before = *storage.begin(false)->findMac(mac.id);
  const auto anaDesktops = desktopsOf(userId);
  const auto eveDesktops = desktopsOf(eveId);
  // "Renamed" is sent in every case, so a refused call that still wrote would show up as a changed
  // name.
  auto body = c.body(*this);
  body["name"] = "Renamed";
  const auto response = postJson("/devices/register_mac.php", body);
  const auto reply = json(response);
  ASSERT_EQ(response.status, c.status) << response.body;
  const auto after = *storage.begin(false)->findMac(mac.id);
  EXPECT_EQ(after.sessionTokenDigest == Tokens::digest(mac.sessionToken), c.ownerTokenKept);
  // A refusal must carry the expected error code and no token, and must leave the name, the owner
  // and every desktop count as they were.
  if (c.status != 200) {
    EXPECT_EQ(reply.at("error"), c.error);
    EXPECT_FALSE(reply.contains("session_token"));
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.userId, userId);
    EXPECT_EQ(desktopsOf(userId), anaDesktops);
    EXPECT_EQ(desktopsOf(eveId), eveDesktops);
    return;
  }
  EXPECT_EQ(reply.at("mac_device_id") == mac.id, c.sameRecord);
  EXPECT_EQ(reply.contains("session_token"), c.tokenIssued);
  // When a token is issued, the record's stored digest must match the digest of the returned
  // token, so the reply and the database agree.
  if (c.tokenIssued) {
    const auto id = reply.at("mac_device_id").get<std::int64_t>();
    EXPECT_EQ(storage.begin(false)->findMac(id)->sessionTokenDigest,
              Tokens::digest(reply.at("session_token").get<std::string>()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Registration,
    ::testing::Values(
        // Every start of the desktop registers again: same record, same token.
        RegisterCase{"SameAccountAgain",
                     [](const DeviceApi& t) { return nlohmann::json{{"user_id", t.userId}, {"mac_device_id", t.mac.id}}; },
                     200, nullptr, true, false, true},
        RegisterCase{"SameAccountAsksForANewToken",
                     [](const DeviceApi& t) {
                       return nlohmann::json{
                           {"user_id", t.userId}, {"mac_device_id", t.mac.id}, {"new_session_token", true}};
                     },
                     200, nullptr, true, true, false},
        // The desktop's id under another account: neither moved nor re-tokened.
        RegisterCase{"OtherAccountNamesTheDesktop",
                     [](const DeviceApi& t) {
                       // The fixture passed in is a `Registration`, so the downcast reaches
                       // `eveId`.
                       return nlohmann::json{{"user_id", static_cast<const Registration&>(t).eveId},
                                             {"mac_device_id", t.mac.id},
                                             {"new_session_token", true}};
                     },
                     404, "unknown_mac_device", false, false, true},
        // The next id in line, as if ids were still counted up.
        RegisterCase{"GuessedUserId",
                     [](const DeviceApi& t) { return nlohmann::json{{"user_id", t.userId + 1}}; }, 404,
                     "unknown_user", false, false, true},
        // The service's database was reset: a new record and token.
        RegisterCase{"UnknownDesktopIdGetsANewRecord",
                     [](const DeviceApi& t) { return nlohmann::json{{"user_id", t.userId}, {"mac_device_id", 999}}; },
                     200, nullptr, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh desktop has thresholds -75 and -60 plus the default flags. It already carries a
// thresholds stamp, so its first conflict check has something to compare against. Pairing, secret
// and request stamps appear only once something sets them.
TEST_F(DeviceApi, FreshConfigHasDefaultsAndAThresholdsStampButNoPhone) {
  const auto c = config(mac.id);
  EXPECT_EQ(c.at("rssi_lock_threshold"), -75.0);
  EXPECT_EQ(c.at("rssi_unlock_threshold"), -60.0);
  EXPECT_EQ(c.at("require_unlock_confirmation"), true);
  EXPECT_EQ(c.at("supervision_enabled"), true);
  EXPECT_EQ(c.at("require_password_for_supervision"), false);
  EXPECT_TRUE(c.at("thresholds_updated_at").is_string());
  for (const char* absent : {"paired_ble_peripheral_uuid", "shared_secret", "lock_requested_at",
                             "capture_requested_at", "unlock_requested_at", "supervision_requested_at"}) {
    EXPECT_FALSE(c.contains(absent)) << absent;
  }
}

// `stamp` picks what the desktop sends as its last known thresholds stamp: nothing, the one it
// read before the phone's change, or the current one. `conflict` is the expected outcome.
struct ConflictCase {
  const char* name;
  enum { Missing, Stale, Current } stamp;
  bool force;
  bool conflict;
};

class ThresholdsConflict : public DeviceApi, public ::testing::WithParamInterface<ConflictCase> {};

// The desktop reads the stamp, then the clock moves 5 s so the phone's write of -80/-50 gets a
// different stamp. The desktop then tries to write -70/-55 with the chosen stamp and force flag.
TEST_P(ThresholdsConflict, StaleOrMissingStampWithoutForceIsAConflict) {
  const auto before = config(mac.id).at("thresholds_updated_at").get<std::string>();
  // The phone changed the thresholds after the desktop last read them.
  now += std::chrono::seconds(5);
  const auto phone = registerPhone();
  postJson("/mobile/update_settings",
           {{"mac_device_id", mac.id}, {"rssi_lock_threshold", -80}, {"rssi_unlock_threshold", -50}}, phone.first);
  const auto current = config(mac.id).at("thresholds_updated_at").get<std::string>();
  // Without a moved stamp, the stale and current cases would send the same value and could not be
  // told apart.
  ASSERT_NE(before, current);

  nlohmann::json body = {{"mac_device_id", mac.id},
                         {"rssi_lock_threshold", -70},
                         {"rssi_unlock_threshold", -55},
                         {"updated_by", "mac"},
                         {"force", GetParam().force}};
  if (GetParam().stamp == ConflictCase::Stale) body["last_known_thresholds_updated_at"] = before;
  if (GetParam().stamp == ConflictCase::Current) body["last_known_thresholds_updated_at"] = current;
  const auto reply = json(postJson("/devices/update_config.php", body));

  const auto after = config(mac.id);
  // On a conflict, the reply reports the phone's values and stamp, and the stored thresholds stay
  // the phone's. Otherwise, the desktop's values are stored under a new stamp, and the reply
  // returns that stamp.
  if (GetParam().conflict) {
    EXPECT_EQ(reply.at("conflict"), true);
    EXPECT_EQ(reply.at("last_updated_at"), current);
    EXPECT_EQ(reply.at("current_lock_threshold"), -80.0);
    EXPECT_EQ(reply.at("current_unlock_threshold"), -50.0);
    EXPECT_EQ(after.at("rssi_lock_threshold"), -80.0);
    EXPECT_EQ(after.at("thresholds_updated_at"), current);
  } else {
    EXPECT_EQ(reply.at("status"), "success");
    EXPECT_EQ(reply.at("conflict"), false);
    EXPECT_EQ(after.at("rssi_lock_threshold"), -70.0);
    EXPECT_EQ(after.at("rssi_unlock_threshold"), -55.0);
    EXPECT_EQ(reply.at("thresholds_updated_at"), after.at("thresholds_updated_at"));
    EXPECT_NE(after.at("thresholds_updated_at"), current);
  }
}

// Without force, only the current stamp succeeds. With force, a stale or missing stamp is
// overridden.
INSTANTIATE_TEST_SUITE_P(Cases, ThresholdsConflict,
                         ::testing::Values(ConflictCase{"MissingStamp", ConflictCase::Missing, false, true},
                                           ConflictCase{"StaleStamp", ConflictCase::Stale, false, true},
                                           ConflictCase{"CurrentStamp", ConflictCase::Current, false, false},
                                           ConflictCase{"StaleStampForced", ConflictCase::Stale, true, false},
                                           ConflictCase{"MissingStampForced", ConflictCase::Missing, true, false}),
                         [](const auto& info) { return info.param.name; });

// An update touching only a flag is accepted without any stamp, and it does not move the
// thresholds stamp.
TEST_F(DeviceApi, FlagUploadsNeedNoStampAndLeaveTheThresholdsStampAlone) {
  const auto stamp = config(mac.id).at("thresholds_updated_at");
  const auto reply = postJson("/devices/update_config.php", {{"mac_device_id", mac.id}, {"supervision_enabled", false}});
  EXPECT_EQ(json(reply).at("status"), "success");
  EXPECT_EQ(config(mac.id).at("supervision_enabled"), false);
  EXPECT_EQ(config(mac.id).at("thresholds_updated_at"), stamp);
}

TEST_F(DeviceApi, RequestStampsChangeOnlyWhenANewRequestIsMade) {
  const auto phone = registerPhone();
  // Posts to /mobile/request_<kind> with the phone's token; `extra` defaults to an empty object,
  // and the desktop id is always added.
  const auto request = [&](const std::string& kind, nlohmann::json extra = nlohmann::json::object()) {
    extra["mac_device_id"] = mac.id;
    return json(postJson("/mobile/request_" + kind, extra, phone.first));
  };
  request("lock");
  const auto first = config(mac.id);
  // Polls, reports and unrelated writes leave the stamps as they are.
  config(mac.id);
  postJson("/devices/report_status.php", {{"mac_device_id", mac.id}, {"status", "locked"}});
  postJson("/devices/update_config.php", {{"mac_device_id", mac.id}, {"require_unlock_confirmation", false}});
  request("capture");
  const auto second = config(mac.id);
  // Polls, reports, a flag write and a capture request must all leave the lock stamp as it was.
  EXPECT_EQ(second.at("lock_requested_at"), first.at("lock_requested_at"));
  EXPECT_TRUE(second.at("capture_requested_at").is_string());

  // A second lock request in the same millisecond still gets a new stamp.
  request("lock");
  // `now` is not advanced between the two lock requests, so the new stamp cannot come from the
  // test clock moving.
  EXPECT_NE(config(mac.id).at("lock_requested_at"), first.at("lock_requested_at"));

  // The unlock and supervision requests carry confirmation text that the desktop reads back from
  // its config. Neither touches the capture stamp.
  request("unlock", {{"confirmation", "yes it's me"}});
  request("supervision", {{"enabled", false}, {"confirmation", "s3cret"}});
  const auto third = config(mac.id);
  EXPECT_EQ(third.at("pending_unlock_confirmation"), "yes it's me");
  EXPECT_EQ(third.at("supervision_requested_enabled"), false);
  EXPECT_EQ(third.at("pending_supervision_confirmation"), "s3cret");
  EXPECT_EQ(third.at("capture_requested_at"), second.at("capture_requested_at"));
}

TEST_F(DeviceApi, PairingIssuesA32ByteSecretThatFollowsThePhone) {
  const auto [token, phoneId] = registerPhone("UUID-A");
  const auto other = json(postJson("/mobile/register_device", {{"ble_peripheral_uuid", "UUID-B"}}, token));
  const auto otherId = other.at("mobile_device").at("id").get<std::int64_t>();
  // Pairs as the desktop itself, presenting its own id and session token.
  const auto pair = [&](std::int64_t mobile) {
    return postJson("/devices/set_paired_mobile.php", {{"mac_device_id", mac.id},
                                                       {"mobile_device_id", mobile},
                                                       {"caller_type", "mac"},
                                                       {"caller_device_id", mac.id},
                                                       {"caller_token", mac.sessionToken}});
  };
  ASSERT_EQ(pair(phoneId).status, 200);
  const auto secret = config(mac.id).at("shared_secret").get<std::string>();
  // 64 lowercase hex characters encode the 32-byte secret.
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(config(mac.id).at("paired_ble_peripheral_uuid"), "UUID-A");

  pair(phoneId);  // choosing the same phone again keeps the secret both sides hold
  EXPECT_EQ(config(mac.id).at("shared_secret"), secret);
  // Choosing a different phone replaces the secret and moves the paired UUID to that phone.
  pair(otherId);
  EXPECT_NE(config(mac.id).at("shared_secret"), secret);
  EXPECT_EQ(config(mac.id).at("paired_ble_peripheral_uuid"), "UUID-B");

  // Deleting the paired phone unpairs the desktop and drops the secret.
  ASSERT_EQ(postJson("/devices/delete_mobile.php", {{"mobile_device_id", otherId},
                                                    {"caller_type", "mac"},
                                                    {"caller_device_id", mac.id},
                                                    {"caller_token", mac.sessionToken}})
                .status,
            200);
  // Deleting the phone the desktop was paired with clears both keys. The other phone (UUID-A)
  // stays listed.
  EXPECT_FALSE(config(mac.id).contains("paired_ble_peripheral_uuid"));
  EXPECT_FALSE(config(mac.id).contains("shared_secret"));
  const auto list = json(get("/devices/list_mobiles.php?user_id=" + std::to_string(userId))).at("mobile_devices");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("ble_peripheral_uuid"), "UUID-A");
}

// The lambda builds only the caller_type, caller_device_id and caller_token members; the test adds
// the desktop and phone ids.
struct CallerCase {
  const char* name;
  std::function<nlohmann::json(DeviceApi&)> caller;  // the caller members
  int status;
};

// Adds a phone to the owner's account, plus a second account with a desktop and a phone of its
// own, so cross-account callers hold valid credentials of their own.
class CallerCheck : public DeviceApi, public ::testing::WithParamInterface<CallerCase> {
 public:
  std::int64_t phoneId = 0;
  std::string phoneToken;
  Desktop strangerMac{};
  std::string strangerPhoneToken;
  std::int64_t strangerPhoneId = 0;

  // A desktop registered by someone who guessed the account's user id the
  // way sequential ids could be guessed; the caller is whatever came back.
  nlohmann::json callerMintedWithGuessedUserId() {
    // If this registration is refused, the `value` defaults fall back to the real desktop id with
    // an empty token. The caller case then expects 403 whichever way the reply goes.
    const auto reply = json(postJson("/devices/register_mac.php", {{"user_id", userId + 1}, {"name", "Mine now"}}));
    return {{"caller_type", "mac"},
            {"caller_device_id", reply.value("mac_device_id", mac.id)},
            {"caller_token", reply.value("session_token", "")}};
  }
  // Two starts of the desktop register at once, then it writes with the
  // token it held all along.
  nlohmann::json callerAfterReRegistrationRace() {
    // Registering again without asking for a new token keeps the token, as the "SameAccountAgain"
    // registration case shows. The token held from setup must therefore still be accepted.
    registerMac(userId, mac.id);
    registerMac(userId, mac.id);
    return {{"caller_type", "mac"}, {"caller_device_id", mac.id}, {"caller_token", mac.sessionToken}};
  }
  // Another account re-registers the desktop's id to get a token for it.
  nlohmann::json callerWithTokenFromReRegisteringUnderAnotherAccount() {
    // The "OtherAccountNamesTheDesktop" registration case expects 404 with no token here, so an
    // empty token is what gets presented.
    const auto reply = json(postJson("/devices/register_mac.php",
                                     {{"user_id", strangerUserId},
                                      {"mac_device_id", mac.id},
                                      {"name", "Mine now"},
                                      {"new_session_token", true}}));
    return {{"caller_type", "mac"},
            {"caller_device_id", mac.id},
            {"caller_token", reply.value("session_token", "")}};
  }
  // Declared after the helpers, but set in `SetUp` before any case lambda runs.
  std::int64_t strangerUserId = 0;

 protected:
  // The base `SetUp` runs first so `userId` and `mac` exist. The first phone joins the owner's
  // account, and the last phone joins the second account via its e-mail.
  void SetUp() override {
    DeviceApi::SetUp();
    std::tie(phoneToken, phoneId) = registerPhone("UUID-A");
    strangerUserId = registerUser("eve@example.com");
    strangerMac = registerMac(strangerUserId);
    std::tie(strangerPhoneToken, strangerPhoneId) = registerPhone("UUID-E", "eve@example.com");
  }
};

// Sends set_paired_mobile with the case's caller and checks the status and whether the desktop
// became paired. For a refused caller, delete_mobile must be refused with the same status, and the
// phone must still exist.
TEST_P(CallerCheck, OnlyADeviceOfTheSameAccountMayChangeThePairing) {
  auto body = GetParam().caller(*this);
  body["mac_device_id"] = mac.id;
  body["mobile_device_id"] = phoneId;
  const auto response = postJson("/devices/set_paired_mobile.php", body);
  EXPECT_EQ(response.status, GetParam().status);
  const bool accepted = GetParam().status == 200;
  EXPECT_EQ(config(mac.id).contains("paired_ble_peripheral_uuid"), accepted);
  if (!accepted) {
    EXPECT_EQ(json(response).at("status"), "error");
    // The same caller may not delete the phone either.
    body.erase("mac_device_id");
    EXPECT_EQ(postJson("/devices/delete_mobile.php", body).status, GetParam().status);
    EXPECT_TRUE(storage.begin(false)->findMobile(phoneId));
  }
}

// Accepted with 200: the desktop with its token, the phone with its token, and the desktop's token
// after repeated registration. Refused with 403: a wrong, empty or missing token, an unknown
// caller type, the other account's devices, a phone token presented as a desktop, and tokens
// obtained by registering under a guessed or foreign account. A non-integer id gets 400.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerCheck,
    ::testing::Values(
        CallerCase{"MacWithItsToken",
                   [](DeviceApi& t) {
                     return nlohmann::json{{"caller_type", "mac"}, {"caller_device_id", t.mac.id},
                                           {"caller_token", t.mac.sessionToken}};
                   },
                   200},
        CallerCase{"PhoneWithItsToken",
                   [](DeviceApi& t) {
                     const auto& c = static_cast<const CallerCheck&>(t);
                     return nlohmann::json{{"caller_type", "mobile"}, {"caller_device_id", c.phoneId},
                                           {"caller_token", c.phoneToken}};
                   },
                   200},
        CallerCase{"MacWithWrongToken",
                   [](DeviceApi& t) {
                     return nlohmann::json{{"caller_type", "mac"}, {"caller_device_id", t.mac.id},
                                           {"caller_token", "00"}};
                   },
                   403},
        CallerCase{"MacWithEmptyToken",
                   [](DeviceApi& t) {
                     return nlohmann::json{{"caller_type", "mac"}, {"caller_device_id", t.mac.id}, {"caller_token", ""}};
                   },
                   403},
        CallerCase{"NoCallerAtAll", [](DeviceApi&) { return nlohmann::json::object(); }, 403},
        CallerCase{"UnknownCallerType",
                   [](DeviceApi& t) {
                     return nlohmann::json{{"caller_type", "web"}, {"caller_device_id", t.mac.id},
                                           {"caller_token", t.mac.sessionToken}};
                   },
                   403},
        CallerCase{"OtherAccountsMacWithItsOwnToken",
                   [](DeviceApi& t) {
                     const auto& c = static_cast<const CallerCheck&>(t);
                     return nlohmann::json{{"caller_type", "mac"}, {"caller_device_id", c.strangerMac.id},
                                           {"caller_token", c.strangerMac.sessionToken}};
                   },
                   403},
        CallerCase{"OtherAccountsPhone",
                   [](DeviceApi& t) {
                     const auto& c = static_cast<const CallerCheck&>(t);
                     return nlohmann::json{{"caller_type", "mobile"}, {"caller_device_id", c.strangerPhoneId},
                                           {"caller_token", c.strangerPhoneToken}};
                   },
                   403},
        CallerCase{"PhoneTokenPresentedAsMac",
                   [](DeviceApi& t) {
                     const auto& c = static_cast<const CallerCheck&>(t);
                     return nlohmann::json{{"caller_type", "mac"}, {"caller_device_id", t.mac.id},
                                           {"caller_token", c.phoneToken}};
                   },
                   403},
        CallerCase{"MacMintedWithAGuessedUserId",
                   [](DeviceApi& t) { return static_cast<CallerCheck&>(t).callerMintedWithGuessedUserId(); }, 403},
        CallerCase{"MacTokenAfterAReRegistrationRace",
                   [](DeviceApi& t) { return static_cast<CallerCheck&>(t).callerAfterReRegistrationRace(); }, 200},
        CallerCase{"TokenFromReRegisteringUnderAnotherAccount",
                   [](DeviceApi& t) {
                     return static_cast<CallerCheck&>(t).callerWithTokenFromReRegisteringUnderAnotherAccount();
                   },
                   403},
        CallerCase{"CallerIdAsString",
                   [](DeviceApi& t) {
                     // The id is sent as a JSON string rather than an integer.
                     return nlohmann::json{{"caller_type", "mac"}, {"caller_device_id", std::to_string(t.mac.id)},
                                           {"caller_token", t.mac.sessionToken}};
                   },
                   400}),
    [](const auto& info) { return info.param.name; });

// A network is added and removed for a desktop by naming the account that owns it.
TEST_F(DeviceApi, TrustedNetworksBelongToTheDesktopOfTheirAccount) {
  const auto change = [&](const std::string& what, std::int64_t user, const std::string& ssid) {
    return postJson("/devices/" + what + "_trusted_network.php",
                    {{"user_id", user}, {"mac_device_id", mac.id}, {"ssid", ssid}});
  };
  EXPECT_EQ(change("add", userId, "Home 5G").status, 200);
  // The second add succeeds but must not create a second entry; the list below holds two networks,
  // not three.
  EXPECT_EQ(change("add", userId, "Home 5G").status, 200);  // adding twice keeps one
  // An SSID full of quotes and SQL must come back exactly as sent.
  EXPECT_EQ(change("add", userId, "x'); DROP TABLE trusted_networks;--").status, 200);
  // A freshly registered second account does not own this desktop, so it gets 404.
  EXPECT_EQ(change("add", registerUser("eve@example.com"), "Eve's").status, 404);

  auto list = json(get("/devices/list_trusted_networks.php?mac_device_id=" + std::to_string(mac.id)))
                  .at("trusted_networks");
  ASSERT_EQ(list.size(), 2u);
  // Entries come back in the order they were added.
  EXPECT_EQ(list[0].at("ssid"), "Home 5G");
  EXPECT_EQ(list[1].at("ssid"), "x'); DROP TABLE trusted_networks;--");

  EXPECT_EQ(change("delete", userId, "Home 5G").status, 200);
  list = json(get("/devices/list_trusted_networks.php?mac_device_id=" + std::to_string(mac.id))).at("trusted_networks");
  EXPECT_EQ(list.size(), 1u);
}

// The first report carries momentary figures and a hardware summary, and the second carries only
// RSSI. Afterwards RSSI holds the newer value, the battery level from the first report is gone,
// and the hardware summary is kept.
TEST_F(DeviceApi, RssiReportsKeepTheLastHardwareSummaryAndReplaceTheMomentaryFigures) {
  postJson("/devices/report_rssi.php", {{"mac_device_id", mac.id},
                                        {"rssi", -67.5},
                                        {"battery_level", 80},
                                        {"cpu_usage_percent", 12},
                                        {"model_name", "ThinkPad"},
                                        {"cpu_cores", 8},
                                        {"total_ram_bytes", "17179869184"}});
  // Moves the test clock so the second report arrives later than the first.
  now += std::chrono::seconds(4);
  ASSERT_EQ(postJson("/devices/report_rssi.php", {{"mac_device_id", mac.id}, {"rssi", -70.0}}).status, 200);

  const auto token = phoneLogin();
  const auto desktop =
      json(get("/mobile/desktop_status?mac_device_id=" + std::to_string(mac.id), token)).at("desktop");
  const auto& telemetry = desktop.at("telemetry");
  EXPECT_EQ(telemetry.at("rssi"), -70.0);
  EXPECT_FALSE(telemetry.contains("battery_level"));
  EXPECT_EQ(telemetry.at("hardware").at("model_name"), "ThinkPad");
  // The RAM size travels as a string in both directions and comes back unchanged.
  EXPECT_EQ(telemetry.at("hardware").at("total_ram_bytes"), "17179869184");
}

}  // namespace
}  // namespace corvane::server::testing
