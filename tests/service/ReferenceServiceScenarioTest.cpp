// The whole client against the reference service's router, in-process on
// virtual time: the flows a user goes through, with the phone's side played
// through the phone API.
#include <gtest/gtest.h>

#include "service/ReferenceService.hpp"
#include "service/RemoteRequestHandler.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/LogCapture.hpp"

namespace corvane::testing {
namespace {

constexpr const char* kEmail = "ana@example.com";
// Mixes '&', '=', '+', '%' and a space, so any form or query encoding slip on the desktop or the
// phone side makes the later logins fail.
constexpr const char* kPassword = "p&ss=w+rd %20";
constexpr const char* kPhoneA = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";
constexpr const char* kPhoneB = "11111111-2222-4333-8444-555555555555";

// Routes every request from the fixture's simulated transport into an in-process ReferenceService,
// on the loop's virtual time.
class ScenarioTest : public ServiceFixture {
protected:
    ScenarioTest() { service.serve(http); }

    // Returns a default Outcome when the completion never fired, so callers can read its fields
    // unchecked.
    AuthService::Outcome signUp() {
        std::optional<AuthService::Outcome> outcome;
        auth.registerAccount("Ana", kEmail, kPassword, [&](AuthService::Outcome o) { outcome = o; });
        loop.runUntilIdle();
        return outcome.value_or(AuthService::Outcome{});
    }
    // Reports only the completion's value; false also covers a completion that never ran.
    bool registerDesktop() {
        bool ok = false;
        config.registerMac("pro", "Escritorio", "0.1.0", [&](bool success) { ok = success; });
        loop.runUntilIdle();
        return ok;
    }
    std::optional<ThresholdUpdateResult> upload(double lock, double unlock) {
        std::optional<ThresholdUpdateResult> result;
        config.uploadThresholds(lock, unlock, false, [&](ThresholdUpdateResult r) { result = r; });
        loop.runUntilIdle();
        return result;
    }
    // Signed up, desktop registered, phone A paired, sync running.
    std::string pairedAndSyncing() {
        // Order matters. The desktop must be registered before the phone pairs with
        // config.macDeviceId(), and start() comes after the pairing, so the first poll already
        // sees phone A. The phone token is returned for later phone-side calls.
        signUp();
        registerDesktop();
        const auto token = service.phoneLogin(kEmail, kPassword);
        // platform and device_model let the listed phone resolve to a marketing name later on.
        phoneA = service.registerPhone(token, kPhoneA, config.macDeviceId(),
                                       {{"platform", "ios"}, {"device_model", "iPhone14,6"}});
        config.start();
        loop.runUntilIdle();
        return token;
    }

    // The loop is passed as the service's Clock, so service timestamps move with
    // loop.advanceSeconds. Its counter-based random source makes generated values repeat from run
    // to run.
    ReferenceService service{loop};
    std::int64_t phoneA = 0;
};

// The first poll, with no phone paired, gives a configuration with no uuid. After pairing, the
// next timed poll brings phone A with lock -75 and unlock -60, plus a 64-character secret that is
// also kept in the keychain.
TEST_F(ScenarioTest, SignUpRegisterAndThePairedPhoneBecomesTheTarget) {
    const auto outcome = signUp();
    EXPECT_EQ(outcome.displayName, "Ana") << outcome.errorMessage.value_or("");
    EXPECT_GT(defaults.integer(MacDeviceConfigService::userIdKey), 0);
    ASSERT_TRUE(registerDesktop());
    EXPECT_TRUE(stored(tokenKey(config.macDeviceId())).value_or("").size() > 0);

    config.start();
    loop.runUntilIdle();
    ASSERT_EQ(target.configurations.size(), 1u);
    EXPECT_FALSE(target.configurations[0].uuid) << "no phone paired yet";

    // The phone's password is the one typed on the desktop, "&", "=" and "+" included.
    const auto token = service.phoneLogin(kEmail, kPassword);
    service.registerPhone(token, kPhoneA, config.macDeviceId());
    // Three virtual seconds are enough for the sync timer to poll again.
    loop.advanceSeconds(3);
    ASSERT_EQ(target.configurations.size(), 2u);
    EXPECT_EQ(target.configurations[1].uuid, kPhoneA);
    EXPECT_EQ(target.configurations[1].lock, -75.0);
    EXPECT_EQ(target.configurations[1].unlock, -60.0);
    ASSERT_EQ(target.secrets.size(), 1u);
    ASSERT_TRUE(target.secrets[0]);
    EXPECT_EQ(target.secrets[0]->size(), 64u);
    EXPECT_EQ(stored(secretKey(config.macDeviceId())), target.secrets[0]);

    // writeCount is compared across 30 seconds of polls, showing that a configuration that has not
    // changed is not written again.
    const auto writes = defaults.writeCount();
    loop.advanceSeconds(30);
    EXPECT_EQ(defaults.writeCount(), writes) << "polls of an unchanged configuration write nothing";
}

// The typed password lacks the trailing " %20", so the service refuses it. The outcome has no
// display name and carries a non-empty message.
TEST_F(ScenarioTest, AWrongPasswordIsRefusedWithTheServicesMessage) {
    signUp();
    std::optional<AuthService::Outcome> outcome;
    auth.login(kEmail, "p&ss=w+rd", [&](AuthService::Outcome o) { outcome = o; });
    loop.runUntilIdle();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->displayName);
    ASSERT_TRUE(outcome->errorMessage);
    EXPECT_FALSE(outcome->errorMessage->empty());
}

TEST_F(ScenarioTest, ChoosingAndDeletingPhonesReachesTheCentralAtOnce) {
    const auto token = pairedAndSyncing();
    // Phone B is registered without a desktop, so it is listed but not paired.
    const auto phoneB = service.registerPhone(token, kPhoneB);

    std::vector<PairedMobileDevice> phones;
    config.listMobiles([&](std::vector<PairedMobileDevice> list) { phones = std::move(list); });
    loop.runUntilIdle();
    ASSERT_EQ(phones.size(), 2u);
    // Phone A is listed first, and its model maps to a marketing name.
    EXPECT_EQ(phones[0].displayName(), "iPhone SE (3.ª gen)");

    std::optional<bool> paired;
    config.setPairedMobile(phoneB, [&](bool ok) { paired = ok; });
    loop.runUntilIdle();  // no timer tick: the poll follows the write at once
    EXPECT_EQ(paired, true);
    EXPECT_EQ(target.configurations.back().uuid, kPhoneB);

    std::optional<bool> deleted;
    // Deleting phone A, the one paired before B was chosen, leaves only B in the account's list.
    config.deleteMobile(phoneA, [&](bool ok) { deleted = ok; });
    loop.runUntilIdle();
    EXPECT_EQ(deleted, true);
    config.listMobiles([&](std::vector<PairedMobileDevice> list) { phones = std::move(list); });
    loop.runUntilIdle();
    ASSERT_EQ(phones.size(), 1u);
    EXPECT_EQ(phones[0].id, phoneB);
}

TEST_F(ScenarioTest, ThresholdsChangedOnThePhoneMeanAConflictTheUserResolves) {
    const auto token = pairedAndSyncing();
    // This first upload records the service's stamp. The phone's change below makes the next
    // upload conflict.
    EXPECT_EQ(upload(-70.6, -55.2), ThresholdUpdateResult::success());

    // The phone changes them meanwhile; this desktop has not polled since.
    service.call("POST", "/mobile/update_settings",
                 {{"mac_device_id", config.macDeviceId()},
                  {"rssi_lock_threshold", -85},
                  {"rssi_unlock_threshold", -65}},
                 token);
    prompts.confirmAnswers.push_back(false);
    // Declined: the result carries the phone's values, and the central is switched to them.
    const auto kept = upload(-72, -57);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->kind, ThresholdUpdateResult::Kind::conflict);
    EXPECT_EQ(kept->conflict.currentLock, -85);
    EXPECT_EQ(kept->conflict.currentUnlock, -65);
    EXPECT_EQ(target.thresholds.back(), (std::pair<double, double>{-85, -65}));

    service.call("POST", "/mobile/update_settings",
                 {{"mac_device_id", config.macDeviceId()},
                  {"rssi_lock_threshold", -90},
                  {"rssi_unlock_threshold", -66}},
                 token);
    prompts.confirmAnswers.push_back(true);
    // Accepted: the forced upload succeeds, and the next poll brings -72 and -57 back from the
    // service.
    EXPECT_EQ(upload(-72, -57), ThresholdUpdateResult::success());
    loop.advanceSeconds(3);
    EXPECT_EQ(target.configurations.back().lock, -72.0);
    EXPECT_EQ(target.configurations.back().unlock, -57.0);
}

TEST_F(ScenarioTest, TrustedNetworksAreKeptPerDesktop) {
    pairedAndSyncing();
    config.addTrustedNetwork("Casa");
    config.addTrustedNetwork("Oficina 2");
    // The calls are queued before the listing, and only the remaining name comes back, so they
    // reached the service in call order.
    config.deleteTrustedNetwork("Casa");
    std::vector<std::string> names;
    config.listTrustedNetworks([&](std::vector<std::string> list) { names = std::move(list); });
    loop.runUntilIdle();
    EXPECT_EQ(names, std::vector<std::string>{"Oficina 2"});
}

// A code created on the phone logs the desktop in after logout. Redeeming it a second time gives
// no display name.
TEST_F(ScenarioTest, APairingCodeFromThePhoneLogsTheDesktopIn) {
    signUp();
    const auto token = service.phoneLogin(kEmail, kPassword);
    const std::string code = service.call("POST", "/mobile/create_pairing_code", json::Value::object(), token)
                                 .at("code");
    auth.logout();
    std::optional<AuthService::Outcome> outcome;
    auth.redeemPairingCode(code, [&](AuthService::Outcome o) { outcome = o; });
    loop.runUntilIdle();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->displayName, "Ana") << outcome->errorMessage.value_or("");
    EXPECT_GT(config.userId(), 0);

    auth.redeemPairingCode(code, [&](AuthService::Outcome o) { outcome = o; });
    loop.runUntilIdle();
    EXPECT_FALSE(outcome->displayName) << "a code works once";
}

// Logout stops syncing. After logging in again, the repeated registration keeps the same
// macDeviceId, so the service reuses the desktop record.
TEST_F(ScenarioTest, LoggingBackInKeepsTheSameDesktopRecord) {
    pairedAndSyncing();
    const auto id = config.macDeviceId();
    auth.logout();
    EXPECT_FALSE(config.isSyncing());
    std::optional<AuthService::Outcome> outcome;
    auth.login(kEmail, kPassword, [&](AuthService::Outcome o) { outcome = o; });
    loop.runUntilIdle();
    ASSERT_TRUE(outcome && outcome->displayName);
    ASSERT_TRUE(registerDesktop());
    EXPECT_EQ(config.macDeviceId(), id);
}

// The handled request's stamp is stored under lastHandledLockKey. Later polls that repeat that
// stamp lock nothing, and a new request with a new stamp locks again.
TEST_F(ScenarioTest, ARemoteLockFromThePhoneIsCarriedOutOnce) {
    const auto token = pairedAndSyncing();
    const json::Value desktop = {{"mac_device_id", config.macDeviceId()}};
    const auto requested = service.call("POST", "/mobile/request_lock", desktop, token);
    loop.advanceSeconds(3);
    EXPECT_EQ(remoteRequests.locks, 1);
    EXPECT_EQ(defaults.optionalString(RemoteRequestHandler::lastHandledLockKey),
              requested.at("lock_requested_at").get<std::string>());
    loop.advanceSeconds(30);
    EXPECT_EQ(remoteRequests.locks, 1) << "every later poll repeats the stamp";

    service.call("POST", "/mobile/request_lock", desktop, token);
    loop.advanceSeconds(3);
    EXPECT_EQ(remoteRequests.locks, 2);
}

// The phone's unlock and supervision requests travel through the service's
// own records: what the phone sends is what the desktop acts on, and the
// outcome comes back to the phone. Capture is still only recognised.
TEST_F(ScenarioTest, UnlockAndSupervisionRequestsAreCarriedOutAndReportedToThePhone) {
    const auto token = pairedAndSyncing();
    const auto id = config.macDeviceId();
    // Strips id and reported_at, which the service assigns, so the comparisons see only kind,
    // success, reason and requested_at. The results come newest first.
    const auto results = [&] {
        auto list = service
                        .call("GET", "/mobile/request_results?mac_device_id=" + std::to_string(id),
                              {}, token)
                        .at("results");
        for (auto& result : list) {
            result.erase("id");
            result.erase("reported_at");
        }
        return list;
    };
    closeProtection.password = "cierre fuerte";
    remoteRequests.unlockResult = {true, std::nullopt};
    // Turns on the check of a supervision request's confirmation against closeProtection.password.
    service.call("POST", "/mobile/update_settings",
                 {{"mac_device_id", id}, {"require_password_for_supervision", true}}, token);
    // Captures log lines from here on. They are used for the capture message and for the final
    // check that no password text is logged.
    LogCapture log;

    service.call("POST", "/mobile/request_unlock",
                 {{"mac_device_id", id}, {"confirmation", "cierre fuerte"}}, token);
    service.call("POST", "/mobile/request_capture", {{"mac_device_id", id}}, token);
    // "cierre" is only part of the password, so this supervision change is refused with
    // wrong_confirmation_password.
    service.call("POST", "/mobile/request_supervision",
                 {{"mac_device_id", id}, {"enabled", false}, {"confirmation", "cierre"}}, token);
    loop.advanceSeconds(3);
    EXPECT_EQ(remoteRequests.unlocks,
              (std::vector<RecordingRemoteRequests::Unlock>{{"cierre fuerte", true}}));
    EXPECT_TRUE(log.contains("solicitud remota de captura recibida"));
    EXPECT_TRUE(config.cachedSupervisionEnabled()) << "a wrong password changes nothing";
    // The capture request adds no result entry, only the log line checked above.
    EXPECT_EQ(results(), (json::Value{{{"kind", "supervision"},
                                       {"success", false},
                                       {"reason", "wrong_confirmation_password"}},
                                      {{"kind", "unlock"}, {"success", true}}}));

    service.call("POST", "/mobile/request_supervision",
                 {{"mac_device_id", id}, {"enabled", false}, {"confirmation", "cierre fuerte"}},
                 token);
    loop.advanceSeconds(3);
    EXPECT_FALSE(config.cachedSupervisionEnabled());
    EXPECT_EQ(results()[0], (json::Value{{"kind", "supervision"}, {"success", true}}));
    const auto desktop =
        service.call("GET", "/mobile/desktop_status?mac_device_id=" + std::to_string(id), {}, token)
            .at("desktop");
    // The supervision change is written back to the service's desktop record. The default of true
    // makes a missing field fail the check.
    EXPECT_EQ(desktop.value("supervision_enabled", true), false) << "written back to the record";
    loop.advanceSeconds(30);
    // Three results after 30 more seconds show that later polls carry out no request a second
    // time.
    EXPECT_EQ(results().size(), 3u) << "each request is carried out once";
    EXPECT_EQ(remoteRequests.unlocks.size(), 1u);
    // Neither the full password nor its shorter form may appear in any captured line.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("cierre"), std::string::npos) << "no password in the log: " << line;
    }
}

TEST_F(ScenarioTest, StatusAndResultReportsReachThePhone) {
    const auto token = pairedAndSyncing();
    const auto id = std::to_string(config.macDeviceId());
    const auto desktop = [&] {
        return service.call("GET", "/mobile/desktop_status?mac_device_id=" + id, {}, token)
            .at("desktop");
    };

    // reportStatus sends only the fields it knows, so lid_closed and is_charging never appear on
    // the record.
    config.reportStatus("locked");
    loop.runUntilIdle();
    EXPECT_EQ(desktop().value("lock_status", ""), "locked");
    EXPECT_FALSE(desktop().contains("lid_closed")) << "not known, so not sent";
    EXPECT_FALSE(desktop().contains("is_charging"));
    config.reportStatus("unlocked");
    loop.runUntilIdle();
    EXPECT_EQ(desktop().value("lock_status", ""), "unlocked");

    config.reportCaptureResult("2025-03-14 09:00:00.000001", false, "camera_failed");
    config.reportUnlockResult(true);
    config.reportSupervisionResult(false, "confirmation_required_but_not_configured");
    loop.runUntilIdle();
    auto results =
        service.call("GET", "/mobile/request_results?mac_device_id=" + id, {}, token).at("results");
    for (auto& result : results) {
        result.erase("id");
        result.erase("reported_at");
    }
    // Newest first. The capture result keeps the requested_at it was reported with.
    EXPECT_EQ(results, (json::Value{{{"kind", "supervision"},
                                     {"success", false},
                                     {"reason", "confirmation_required_but_not_configured"}},
                                    {{"kind", "unlock"}, {"success", true}},
                                    {{"kind", "capture"},
                                     {"success", false},
                                     {"requested_at", "2025-03-14 09:00:00.000001"},
                                     {"reason", "camera_failed"}}}));
}

// The launch and the window may both register before either reply is back.
// On a desktop's first start each would otherwise make a record of its own
// in the account; the later ones wait and update the record the first made.
TEST_F(ScenarioTest, OverlappingRegistrationsMakeOneDesktopWithAWorkingToken) {
    signUp();
    const auto phoneToken = service.phoneLogin(kEmail, kPassword);
    const auto phone = service.registerPhone(phoneToken, kPhoneA);
    std::vector<std::pair<std::string, bool>> completions;
    const auto registerAs = [&](std::string who, std::string name) {
        config.registerMac("pro", name, "0.1.0",
                           [&completions, who](bool ok) { completions.emplace_back(who, ok); });
    };
    // While held, only the first registration leaves. The other two wait, then go out as one
    // request carrying the mac_device_id from the first reply, and the last name given wins.
    http.hold = true;
    registerAs("launch", "Escritorio");
    registerAs("window", "Escritorio");
    registerAs("login", "Escritorio nuevo");
    ASSERT_EQ(http.heldCount(), 1u) << "the later registrations wait for the first reply";
    http.release();
    loop.runUntilIdle();
    ASSERT_EQ(http.heldCount(), 1u) << "the waiting ones leave as one request";
    EXPECT_NE(http.requests.back().body.find("\"mac_device_id\""), std::string::npos);
    http.release();
    loop.runUntilIdle();
    http.hold = false;
    EXPECT_EQ(completions, (std::vector<std::pair<std::string, bool>>{
                               {"launch", true}, {"window", true}, {"login", true}}));

    // The account holds a single desktop, named by the last registration.
    const auto desktops = service.call("GET", "/mobile/desktops", {}, phoneToken).at("desktops");
    ASSERT_EQ(desktops.size(), 1u);
    EXPECT_EQ(desktops[0].at("name"), "Escritorio nuevo");
    // A write that must prove the desktop's token: the service accepts it.
    std::optional<bool> answered;
    // The pairing write needs the desktop's stored token to match that single record. It is
    // accepted, and the following poll brings phone A.
    config.setPairedMobile(phone, [&](bool ok) { answered = ok; });
    loop.runUntilIdle();
    ASSERT_EQ(answered, true);
    ASSERT_FALSE(target.configurations.empty());
    EXPECT_EQ(target.configurations.back().uuid, kPhoneA);
}

}  // namespace
}  // namespace corvane::testing
