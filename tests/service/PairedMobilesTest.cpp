/*
 * Exercises the paired-phone record and the desktop configuration service's phone, threshold and
 * network calls against a scripted HTTP fake. Parameterised rows feed single JSON list elements
 * into PairedMobileDevice::fromJson and check which display-name rule wins, and listFromJson is
 * checked for how it filters elements and coerces field types. The fixture helpers start a call,
 * drain the event loop with runUntilIdle and return whatever the completion captured. Each test
 * then reads the requests the fake transport recorded, the values handed to the central target and
 * the cached defaults. Threshold uploads are checked for truncation, caching, conflict dialogs and
 * the close-protection password gate, which is driven by shared table rows.
 */
#include <gtest/gtest.h>

#include "service/CloseProtectionGate.hpp"
#include "service/CloseProtectionGateRows.hpp"
#include "service/PairedMobileDevice.hpp"
#include "service/ServiceFixture.hpp"

namespace corvane::testing {
namespace {

// --- the phone record -----------------------------------------------------------

struct NameCase {
    // Used verbatim as the test-name suffix by the generator passed to INSTANTIATE_TEST_SUITE_P,
    // so it must be unique and made only of letters, digits and underscores.
    const char* name;
    const char* element;  // JSON of one list element
    // Expected displayName() result. "?" is what the rows expect when no rule finds any usable
    // text.
    const char* shown;
};

class DisplayNameTest : public ::testing::TestWithParam<NameCase> {};

// Every row has an integer id and a string ble_peripheral_uuid, so fromJson is expected to accept
// it. The ASSERT stops the test before a null result would be dereferenced.
TEST_P(DisplayNameTest, FollowsTheFirstRuleThatApplies) {
    const auto phone = PairedMobileDevice::fromJson(json::Value::parse(GetParam().element));
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->displayName(), GetParam().shown);
}

// The rows trace the rule order. A non-empty custom_name wins. Otherwise, on ios, a known
// device_model maps to its marketing name, an unknown one is shown unchanged, and a missing model
// falls back to device_name. On other platforms device_name is preferred over device_model, and
// the model is never mapped. Next comes platform, then "?". Empty strings and values of the wrong
// JSON type count as absent: in the last row the numeric custom_name and the array device_name are
// skipped, so the model lookup decides.
INSTANTIATE_TEST_SUITE_P(
    Phones, DisplayNameTest,
    ::testing::Values(
        NameCase{"customName", R"({"id":1,"ble_peripheral_uuid":"u","custom_name":"Ana's","platform":"ios","device_model":"iPhone14,6"})", "Ana's"},
        NameCase{"emptyCustomNameGivesTheModel", R"({"id":1,"ble_peripheral_uuid":"u","custom_name":"","platform":"ios","device_model":"iPhone14,6","device_name":"x"})", "iPhone SE (3.ª gen)"},
        NameCase{"unknownIphoneModelAsIs", R"({"id":1,"ble_peripheral_uuid":"u","platform":"ios","device_model":"iPhone99,1","device_name":"x"})", "iPhone99,1"},
        NameCase{"iosWithoutModelUsesDeviceName", R"({"id":1,"ble_peripheral_uuid":"u","platform":"ios","device_name":"Ana's phone"})", "Ana's phone"},
        NameCase{"otherPlatformPrefersDeviceName", R"({"id":1,"ble_peripheral_uuid":"u","platform":"android","device_model":"Pixel 8","device_name":"Pixel de Ana"})", "Pixel de Ana"},
        NameCase{"otherPlatformModel", R"({"id":1,"ble_peripheral_uuid":"u","platform":"android","device_model":"iPhone14,6"})", "iPhone14,6"},
        NameCase{"platformOnly", R"({"id":1,"ble_peripheral_uuid":"u","platform":"android"})", "android"},
        NameCase{"nothing", R"({"id":1,"ble_peripheral_uuid":"u"})", "?"},
        NameCase{"emptyTextsCountAsAbsent", R"({"id":1,"ble_peripheral_uuid":"u","device_name":"","device_model":"","platform":""})", "?"},
        NameCase{"wrongTypesCountAsAbsent", R"({"id":1,"ble_peripheral_uuid":"u","custom_name":5,"device_name":["x"],"platform":"ios","device_model":"iPhone17,5"})", "iPhone 16e"}),
    [](const auto& row) { return std::string(row.param.name); });

// marketingName returns an optional. A known identifier gives its name. An identifier without the
// comma part, or with a lowercase prefix, gives no value, so the lookup is case-sensitive and
// needs the whole identifier.
TEST(PairedMobileDeviceTest, ModelTableNamesEveryGeneration) {
    EXPECT_EQ(PairedMobileDevice::marketingName("iPhone8,4"), "iPhone SE (1.ª gen)");
    EXPECT_EQ(PairedMobileDevice::marketingName("iPhone10,6"), "iPhone X");
    EXPECT_EQ(PairedMobileDevice::marketingName("iPhone14,2"), "iPhone 13 Pro");
    EXPECT_EQ(PairedMobileDevice::marketingName("iPhone17,1"), "iPhone 16 Pro");
    EXPECT_FALSE(PairedMobileDevice::marketingName("iPhone14"));
    EXPECT_FALSE(PairedMobileDevice::marketingName("iphone14,6"));
}

// Elements are dropped when id is not an integer (the string "2"), when ble_peripheral_uuid is
// missing or null (ids 3 and 4), or when the element is not an object. Optional fields of the
// wrong type become absent instead of rejecting the element.
TEST(PairedMobileDeviceTest, ListKeepsValidElementsInOrder) {
    const auto phones = PairedMobileDevice::listFromJson(json::Value::parse(R"([
        {"id":1,"ble_peripheral_uuid":"a","battery_level":87.9,"is_charging":1,
         "free_storage_bytes":12345678901,"total_storage_bytes":"big","status_updated_at":"t"},
        {"id":"2","ble_peripheral_uuid":"b"},
        {"id":3},
        {"id":4,"ble_peripheral_uuid":null},
        "not an object",
        {"id":5,"ble_peripheral_uuid":"e","is_charging":false,"battery_level":"50"}
    ])"));
    // Only ids 1 and 5 survive, and they keep their order from the input array.
    ASSERT_EQ(phones.size(), 2u);
    EXPECT_EQ(phones[0].id, 1);
    EXPECT_EQ(phones[0].blePeripheralUUID, "a");
    // 87.9 becomes 87: the fraction is dropped, not rounded up.
    EXPECT_EQ(phones[0].batteryLevel, 87);
    // The integer 1 is accepted as true for is_charging.
    EXPECT_EQ(phones[0].isCharging, true);
    // 12345678901 is larger than 2^31, so the field must hold 64-bit values to compare equal here.
    EXPECT_EQ(phones[0].freeStorageBytes, 12345678901);
    EXPECT_FALSE(phones[0].totalStorageBytes);
    EXPECT_EQ(phones[0].statusUpdatedAt, "t");
    EXPECT_EQ(phones[1].id, 5);
    EXPECT_EQ(phones[1].isCharging, false);
    EXPECT_FALSE(phones[1].batteryLevel);
}

// --- phone list calls ---------------------------------------------------------------

class PhoneListTest : public ServiceFixture {
protected:
    // The seed holds one default element, so an empty result proves the callback ran with an empty
    // list. If the callback never fired, the caller would see size 1.
    std::vector<PairedMobileDevice> listNow() {
        std::vector<PairedMobileDevice> phones{PairedMobileDevice{}};
        config.listMobiles([&](std::vector<PairedMobileDevice> list) { phones = std::move(list); });
        loop.runUntilIdle();
        return phones;
    }
    // Returns nullopt when the completion never ran. The default phone id 9 is the
    // mobile_device_id the body assertions expect.
    std::optional<bool> write(bool pair, std::int64_t phone = 9) {
        std::optional<bool> result;
        auto done = [&](bool ok) { result = ok; };
        // The conditional chooses which write to make. Both calls take the same completion.
        pair ? config.setPairedMobile(phone, done) : config.deleteMobile(phone, done);
        loop.runUntilIdle();
        return result;
    }
};

TEST_F(PhoneListTest, ListingNeedsAUserAndYieldsEmptyOnAnyFailure) {
    // Before registered() there is no user, so the call completes with an empty list and sends no
    // request.
    EXPECT_TRUE(listNow().empty());
    EXPECT_TRUE(http.requests.empty());

    registered();
    answer(R"({"status":"success","mobile_devices":[{"id":9,"ble_peripheral_uuid":"u"}]})");
    ASSERT_EQ(listNow().size(), 1u);
    // The listing is a GET keyed by the user id 7 that registered() stores.
    EXPECT_EQ(http.requests.back().url, url("devices/list_mobiles.php?user_id=7"));
    // Each body must give an empty list: mobile_devices as an object instead of an array, a bare
    // top-level array, and text that is not JSON.
    for (const char* body : {R"({"mobile_devices":{"id":9}})", R"([])", "<html>"}) {
        answer(body);
        EXPECT_TRUE(listNow().empty()) << body;
    }
    // A transport failure also completes, with an empty list, rather than leaving the callback
    // pending.
    fail(HttpError::Kind::cannotConnect);
    EXPECT_TRUE(listNow().empty());
}

// Each completed write is followed at once by a get_config poll for desktop id 3, so the order is
// write, poll, write, poll. set_paired_mobile carries mac_device_id plus the caller fields.
// delete_mobile carries only the phone id and the caller fields. caller_token comes from the
// keychain entry stored under tokenKey().
TEST_F(PhoneListTest, PairingWritesIdentifyTheCallerAndPollAtOnce) {
    registered();
    answer(R"({"status":"success"})");
    EXPECT_EQ(write(true), true);
    EXPECT_EQ(write(false), true);
    ASSERT_EQ(urls(), (std::vector<std::string>{url("devices/set_paired_mobile.php"),
                                                url("devices/get_config.php?mac_device_id=3"),
                                                url("devices/delete_mobile.php"),
                                                url("devices/get_config.php?mac_device_id=3")}));
    EXPECT_EQ(bodyOf(http.requests[0]), (json::Value{{"mac_device_id", 3},
                                                     {"mobile_device_id", 9},
                                                     {"caller_type", "mac"},
                                                     {"caller_device_id", 3},
                                                     {"caller_token", "token-3"}}));
    EXPECT_EQ(bodyOf(http.requests[2]), (json::Value{{"mobile_device_id", 9},
                                                     {"caller_type", "mac"},
                                                     {"caller_device_id", 3},
                                                     {"caller_token", "token-3"}}));
}

// Any HTTP reply counts as completed: a 403 error body still completes true and still triggers the
// poll, giving 2 requests. Only a transport error completes false, and it skips the poll, so the
// count reaches 3 rather than 4.
TEST_F(PhoneListTest, ARefusalStillCompletesTrueAndATransportErrorFalse) {
    registered();
    keychain.items.erase(tokenKey());  // no token: the write goes out with the empty one
    answer(R"({"status":"error","error":"forbidden","message":"caller"})", 403);
    EXPECT_EQ(write(true), true);
    EXPECT_EQ(bodyOf(http.requests[0])["caller_token"], "");
    EXPECT_EQ(http.requests.size(), 2u);
    fail(HttpError::Kind::timedOut);
    EXPECT_EQ(write(true), false);
    EXPECT_EQ(http.requests.size(), 3u) << "no poll after a failure";
}

// http.hold queues the pairing request so that logout happens while it is in flight. The canned
// answer is a configuration any poll would use. Because no poll follows after logout, the target
// gets none.
TEST_F(PhoneListTest, APairingAnsweredAfterLogoutPollsNoMore) {
    registered();
    answer(R"({"config":{"paired_ble_peripheral_uuid":"11111111-2222-3333-4444-555555555555"}})");
    http.hold = true;
    std::optional<bool> result;
    config.setPairedMobile(9, [&](bool ok) { result = ok; });
    auth.logout();
    http.hold = false;
    http.releaseAll();
    loop.runUntilIdle();
    EXPECT_EQ(result, true);
    EXPECT_EQ(urls(), std::vector<std::string>{url("devices/set_paired_mobile.php")});
    EXPECT_TRUE(target.configurations.empty()) << "the central stays stopped after logout";

    // Setting the user id back and calling start() is enough for one poll, which then delivers
    // exactly one configuration.
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    config.start();
    loop.runUntilIdle();
    EXPECT_EQ(target.configurations.size(), 1u) << "the next login's start polls again";
}

// A user id alone does not suffice: with no desktop registered, both writes complete false and no
// request leaves.
TEST_F(PhoneListTest, AnUnregisteredDesktopSendsNothingAndCompletesFalse) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    EXPECT_EQ(write(true), false);
    EXPECT_EQ(write(false), false);
    EXPECT_TRUE(http.requests.empty());
}

// --- thresholds upload ------------------------------------------------------------------

class ThresholdUploadTest : public ServiceFixture {
protected:
    // wentAhead receives the immediate return of uploadThresholds, which reports whether the
    // change passed the password gate. The result stays nullopt if the completion never ran.
    std::optional<ThresholdUpdateResult> upload(double lock, double unlock, bool force = false,
                                                bool* wentAhead = nullptr) {
        std::optional<ThresholdUpdateResult> result;
        const bool ahead = config.uploadThresholds(lock, unlock, force,
                                                   [&](ThresholdUpdateResult r) { result = r; });
        if (wentAhead) *wentAhead = ahead;
        loop.runUntilIdle();
        return result;
    }
    // Conflict reply carrying the service's stamp and current values. The unlock value has a
    // fraction, so the tests can check that doubles pass through to the result and the central
    // unchanged.
    static constexpr const char* kConflict =
        R"({"status":"conflict","conflict":true,"last_updated_at":"2025-03-14 09:30:00",
            "current_lock_threshold":-82,"current_unlock_threshold":-61.5})";
};

// The service gets whole numbers truncated toward zero (-70.6 becomes -70, -55.2 becomes -55),
// while the central gets the exact doubles. The cache stores the sent values. The first body has
// no last_known_thresholds_updated_at because no stamp is stored. The second body carries the
// stamp set before it.
TEST_F(ThresholdUploadTest, SendsWholeDecibelsAndTheLastKnownStamp) {
    registered();
    answer(R"({"status":"success","conflict":false})");
    EXPECT_EQ(upload(-70.6, -55.2), ThresholdUpdateResult::success());
    EXPECT_EQ(target.thresholds, (std::vector<std::pair<double, double>>{{-70.6, -55.2}}));
    ASSERT_EQ(urls(), std::vector<std::string>{url("devices/update_config.php")});
    EXPECT_EQ(bodyOf(http.requests[0]), (json::Value{{"mac_device_id", 3},
                                                     {"rssi_lock_threshold", -70},
                                                     {"rssi_unlock_threshold", -55},
                                                     {"updated_by", "mac"},
                                                     {"force", false}}));
    EXPECT_EQ(defaults.optionalDouble(MacDeviceConfigService::cachedLockThresholdKey), -70.0);
    EXPECT_EQ(defaults.optionalDouble(MacDeviceConfigService::cachedUnlockThresholdKey), -55.0);

    defaults.set(MacDeviceConfigService::thresholdsUpdatedAtKey, "stamp-1");
    upload(-71, -56);
    EXPECT_EQ(bodyOf(http.requests[1])["last_known_thresholds_updated_at"], "stamp-1");
}

// Without a registered desktop the upload fails without sending anything, yet the central has
// already been given the values. A reply that is not JSON also fails and leaves the threshold
// cache unwritten.
TEST_F(ThresholdUploadTest, FailsWithoutADeviceOrAReply) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    EXPECT_EQ(upload(-70, -55), ThresholdUpdateResult::failure());
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(target.thresholds.size(), 1u) << "the central takes the values even so";

    registered();
    answer("not json");
    EXPECT_EQ(upload(-70, -55), ThresholdUpdateResult::failure());
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::cachedLockThresholdKey));
}

// Declining the overwrite (false queued in confirmAnswers) returns the conflict with the service's
// stamp and values. It sends no second request and applies the service's values to the central
// after the user's own.
TEST_F(ThresholdUploadTest, KeepingTheServiceValuesHandsThemToTheCentral) {
    registered();
    answer(kConflict);
    prompts.confirmAnswers.push_back(false);
    const auto result = upload(-70, -55);
    EXPECT_EQ(result, ThresholdUpdateResult::makeConflict("2025-03-14 09:30:00", -82, -61.5));
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    const auto& dialog = prompts.confirmations[0];
    EXPECT_EQ(dialog.title, l10n.text(L10nKey("thresholds.conflict.title")));
    EXPECT_NE(dialog.body.find("2025-03-14 09:30:00"), std::string::npos) << dialog.body;
    // The %@ placeholder of the localized body must have been replaced by the stamp.
    EXPECT_EQ(dialog.body.find("%@"), std::string::npos);
    EXPECT_EQ(dialog.firstButton, l10n.text(L10nKey("thresholds.conflict.overwrite")));
    EXPECT_EQ(dialog.secondButton, l10n.text(L10nKey("closeprotection.prompt.cancel")));
    EXPECT_EQ(target.thresholds, (std::vector<std::pair<double, double>>{{-70, -55}, {-82, -61.5}}));
    EXPECT_EQ(http.requests.size(), 1u);
}

// The responder answers the first call with the conflict and later calls with success. The
// password is asked once: the forced repeat skips the gate, and the central ends on the user's
// values.
TEST_F(ThresholdUploadTest, OverwritingRepeatsTheUploadForcedWithoutAskingAgain) {
    registered();
    defaults.set(MacDeviceConfigService::thresholdsRequirePasswordKey, true);
    closeProtection.password = "pw";
    prompts.passwordAnswers.push_back("pw");
    prompts.confirmAnswers.push_back(true);
    int replies = 0;
    http.responder = [&](const HttpRequest&) {
        return HttpResult(HttpResponse{200, ++replies == 1 ? kConflict : R"({"status":"success"})"});
    };
    EXPECT_EQ(upload(-70, -55), ThresholdUpdateResult::success());
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(bodyOf(http.requests[1])["force"], true);
    EXPECT_EQ(prompts.passwordPrompts.size(), 1u);
    EXPECT_EQ(target.thresholds.back(), (std::pair<double, double>{-70, -55}));
}

// A missing stamp becomes an empty string, and absent or non-numeric current values fall back to
// the local ones. Keeping the service's values therefore re-applies the user's own pair.
TEST_F(ThresholdUploadTest, AConflictWithoutCurrentValuesKeepsTheLocalOnes) {
    registered();
    answer(R"({"conflict":true,"current_unlock_threshold":"x"})");
    EXPECT_EQ(upload(-70.6, -55.2), ThresholdUpdateResult::makeConflict("", -70.6, -55.2));
    EXPECT_EQ(target.thresholds.back(), (std::pair<double, double>{-70.6, -55.2}))
        << "keeping the service's values leaves the central where the user put it";
}

// Runs the upload fixture once for each row of kCloseProtectionGate, a table shared through
// CloseProtectionGateRows.hpp.
class ThresholdGateTest : public ThresholdUploadTest,
                          public ::testing::WithParamInterface<GateRow> {};

// Each row sets whether a password is demanded, the close-protection password, what the user
// types, and a bypass flag passed as force. It also gives the expected outcome: whether the change
// went ahead, whether a prompt appeared and whether a wrong-password message showed. An abandoned
// change sends nothing, leaves the central untouched and never completes.
TEST_P(ThresholdGateTest, AProtectedChangeNeedsTheCloseProtectionPassword) {
    const auto& p = GetParam();
    registered();
    answer(R"({"status":"success"})");
    defaults.set(MacDeviceConfigService::thresholdsRequirePasswordKey, p.demanded);
    closeProtection.password = p.password;
    prompts.passwordAnswers.push_back(p.typed);
    bool wentAhead = false;
    const auto result = upload(-70, -55, /*force=*/p.bypass, &wentAhead);
    EXPECT_EQ(wentAhead, p.wentAhead);
    EXPECT_EQ(result.has_value(), p.wentAhead) << "an abandoned change never completes";
    EXPECT_EQ(http.requests.size(), p.wentAhead ? 1u : 0u);
    EXPECT_EQ(target.thresholds.size(), p.wentAhead ? 1u : 0u);
    EXPECT_EQ(prompts.messages.size(), p.wrongMessage ? 1u : 0u);
    ASSERT_EQ(prompts.passwordPrompts.size(), p.prompted ? 1u : 0u);
    if (p.prompted) {
        EXPECT_EQ(prompts.passwordPrompts[0].title, l10n.text(L10nKey("thresholds.password_prompt.title")));
        EXPECT_EQ(prompts.passwordPrompts[0].body, l10n.text(L10nKey("thresholds.password_prompt.body")));
    }
}

INSTANTIATE_TEST_SUITE_P(Gate, ThresholdGateTest, ::testing::ValuesIn(kCloseProtectionGate),
                         [](const auto& row) { return std::string(row.param.name); });

// --- trusted networks -----------------------------------------------------------------

TEST_F(ServiceFixture, TrustedNetworksNeedTheDeviceAndTheUser) {
    // Seeded non-empty so that an empty result proves the callback ran. Before registration,
    // neither the listing nor the add sends a request.
    std::vector<std::string> names{"stale"};
    config.listTrustedNetworks([&](std::vector<std::string> list) { names = std::move(list); });
    config.addTrustedNetwork("Casa");
    loop.runUntilIdle();
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(http.requests.empty());

    registered();
    // Only object elements with a non-empty string ssid are kept, in order, which leaves the first
    // and last names. The same canned answer also serves the add and delete calls.
    answer(R"({"trusted_networks":[{"ssid":"Casa"},{"ssid":""},{"name":"x"},{"ssid":7},"Bar",{"ssid":"Oficina 2"}]})");
    config.listTrustedNetworks([&](std::vector<std::string> list) { names = std::move(list); });
    config.addTrustedNetwork("Casa");
    config.deleteTrustedNetwork("Bar");
    loop.runUntilIdle();
    EXPECT_EQ(names, (std::vector<std::string>{"Casa", "Oficina 2"}));
    ASSERT_EQ(urls(), (std::vector<std::string>{url("devices/list_trusted_networks.php?mac_device_id=3"),
                                                url("devices/add_trusted_network.php"),
                                                url("devices/delete_trusted_network.php")}));
    // Add and delete bodies identify both the user and the desktop along with the ssid.
    EXPECT_EQ(bodyOf(http.requests[1]), (json::Value{{"user_id", 7}, {"mac_device_id", 3}, {"ssid", "Casa"}}));
    EXPECT_EQ(bodyOf(http.requests[2]), (json::Value{{"user_id", 7}, {"mac_device_id", 3}, {"ssid", "Bar"}}));

    // Elements without ssid give an empty list, replacing the earlier result instead of keeping
    // it.
    answer(R"({"trusted_networks":[{"name":"Casa"}]})");
    config.listTrustedNetworks([&](std::vector<std::string> list) { names = std::move(list); });
    loop.runUntilIdle();
    EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace corvane::testing
