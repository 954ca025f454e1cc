#include <gtest/gtest.h>

#include <regex>

#include "events/NotificationNames.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/CloseProtectionGateRows.hpp"
#include "service/ConfigurationConsumer.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/PushTokenSender.hpp"
#include "service/ServiceFixture.hpp"
#include "testing/LogCapture.hpp"

namespace corvane::testing {
namespace {

using Configuration = RecordingTarget::Configuration;
constexpr const char* kPhone = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";

// Counts the two configuration notifications and keeps the last payloads.
class ConfigNotifications {
public:
    explicit ConfigNotifications(NotificationCenter& center)
        : require_(center.subscribe(notification::requireUnlockConfirmationChanged,
                                    [this](const Notification& n) {
                                        requireValues.push_back(*n.payload.boolValue(payload::require));
                                        senders.push_back(n.sender);
                                    })),
          supervision_(center.subscribe(notification::supervisionConfigChanged,
                                        [this](const Notification& n) {
                                            supervision.emplace_back(
                                                *n.payload.boolValue(payload::enabled),
                                                *n.payload.boolValue(payload::requirePassword));
                                            senders.push_back(n.sender);
                                        })) {}

    std::vector<bool> requireValues;
    std::vector<std::pair<bool, bool>> supervision;
    std::vector<const void*> senders;

private:
    Subscription require_;
    Subscription supervision_;
};

class ConfigSyncTest : public ServiceFixture {
protected:
    void poll(const json::Value& reply) {
        answer(reply);
        config.fetchConfig();
        loop.runUntilIdle();
    }
    static json::Value withConfig(json::Value config) { return {{"config", std::move(config)}}; }

    ConfigNotifications heard{notifications};
};

TEST_F(ConfigSyncTest, AReplyIsCachedAndGivenToTheCentral) {
    registered();
    poll(withConfig({{"rssi_lock_threshold", -80},
                     {"rssi_unlock_threshold", -55.5},
                     {"paired_ble_peripheral_uuid", kPhone},
                     {"shared_secret", "00ff"},
                     {"thresholds_updated_at", "2025-03-14 09:00:00.000001"}}));
    ASSERT_EQ(urls(), std::vector<std::string>{url("devices/get_config.php?mac_device_id=3")});
    EXPECT_EQ(http.requests[0].method, "GET");
    EXPECT_EQ(defaults.optionalString(MacDeviceConfigService::cachedPeripheralUUIDKey), kPhone);
    EXPECT_EQ(defaults.optionalDouble(MacDeviceConfigService::cachedLockThresholdKey), -80.0);
    EXPECT_EQ(defaults.optionalDouble(MacDeviceConfigService::cachedUnlockThresholdKey), -55.5);
    EXPECT_EQ(stored(secretKey()), "00ff") << "the secret is kept in the secret store";
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::legacySharedSecretKey));
    EXPECT_EQ(defaults.optionalString(MacDeviceConfigService::thresholdsUpdatedAtKey),
              "2025-03-14 09:00:00.000001");
    EXPECT_EQ(target.secrets, (std::vector<std::optional<std::string>>{"00ff"}));
    EXPECT_EQ(target.configurations, (std::vector<Configuration>{{kPhone, -80.0, -55.5}}));
}

TEST_F(ConfigSyncTest, AReplyWithoutConfigChangesNothing) {
    registered();
    const auto writes = defaults.writeCount();
    poll({{"status", "error"}, {"message", "no such desktop"}});
    poll(withConfig(json::Value::array()));
    EXPECT_EQ(defaults.writeCount(), writes);
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::cachedLockThresholdKey));
    EXPECT_TRUE(target.configurations.empty());
    EXPECT_TRUE(heard.supervision.empty());
}

TEST_F(ConfigSyncTest, AnEmptyConfigWritesTheDefaultThresholdsAndKeepsTheCachedPhone) {
    registered();
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    defaults.set(MacDeviceConfigService::cachedLockThresholdKey, -90.0);
    poll(withConfig(json::Value::object()));
    EXPECT_EQ(defaults.optionalDouble(MacDeviceConfigService::cachedLockThresholdKey), -75.0);
    EXPECT_EQ(defaults.optionalDouble(MacDeviceConfigService::cachedUnlockThresholdKey), -60.0);
    EXPECT_EQ(target.configurations, (std::vector<Configuration>{{kPhone, -75.0, -60.0}}));
    EXPECT_TRUE(target.secrets.empty()) << "no secret in the reply: the central keeps its own";
}

TEST_F(ConfigSyncTest, MembersOfTheWrongTypeReadAsAbsent) {
    registered();
    defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, false);
    poll(withConfig({{"rssi_lock_threshold", "-80"},
                     {"rssi_unlock_threshold", true},
                     {"paired_ble_peripheral_uuid", 12},
                     {"shared_secret", json::Value::array({1})},
                     {"thresholds_updated_at", 5},
                     {"require_unlock_confirmation", "false"},
                     {"supervision_enabled", 0},
                     {"require_password_for_supervision", "yes"}}));
    EXPECT_EQ(target.configurations, (std::vector<Configuration>{{std::nullopt, -75.0, -60.0}}));
    EXPECT_TRUE(target.secrets.empty());
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::thresholdsUpdatedAtKey));
    EXPECT_FALSE(stored(secretKey()));
    EXPECT_TRUE(heard.requireValues.empty());
    // A non-boolean supervision flag is absent, and absent means on.
    EXPECT_EQ(heard.supervision, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(ConfigSyncTest, FlagsAreAnnouncedOnlyWhenTheyChange) {
    registered();
    poll(withConfig({{"require_unlock_confirmation", true}}));  // the default: no news
    EXPECT_TRUE(heard.requireValues.empty());
    EXPECT_TRUE(heard.supervision.empty());

    poll(withConfig({{"require_unlock_confirmation", false},
                     {"require_password_for_supervision", true}}));
    EXPECT_EQ(heard.requireValues, std::vector<bool>{false});
    EXPECT_EQ(heard.supervision, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_FALSE(config.cachedRequireUnlockConfirmation());
    EXPECT_TRUE(config.cachedRequirePasswordForSupervision());
    for (const void* sender : heard.senders) EXPECT_EQ(sender, &config);

    poll(withConfig({{"require_unlock_confirmation", false},
                     {"require_password_for_supervision", true}}));
    EXPECT_EQ(heard.requireValues.size(), 1u);
    EXPECT_EQ(heard.supervision.size(), 1u);
}

TEST_F(ConfigSyncTest, ASecretStaysUntilAReplyBringsAnother) {
    registered();
    poll(withConfig({{"paired_ble_peripheral_uuid", kPhone}, {"shared_secret", "aa"}}));
    poll(withConfig({{"paired_ble_peripheral_uuid", kPhone}}));
    poll(withConfig({{"paired_ble_peripheral_uuid", kPhone}, {"shared_secret", "bb"}}));
    EXPECT_EQ(target.secrets, (std::vector<std::optional<std::string>>{"aa", "bb"}));
    EXPECT_EQ(target.configurations.size(), 3u);
    EXPECT_EQ(stored(secretKey()), "bb");
}

TEST_F(ConfigSyncTest, ASteadyPollWritesNothingToDisk) {
    registered();
    const json::Value reply = withConfig({{"rssi_lock_threshold", -72},
                                          {"rssi_unlock_threshold", -58.5},
                                          {"paired_ble_peripheral_uuid", kPhone},
                                          {"shared_secret", "00ff"},
                                          {"thresholds_updated_at", "t1"},
                                          {"require_unlock_confirmation", false},
                                          {"supervision_enabled", false},
                                          {"require_password_for_supervision", true}});
    poll(reply);
    const auto writes = defaults.writeCount();
    answer(reply);
    config.start();
    loop.advanceSeconds(30);
    EXPECT_EQ(http.requests.size(), 12u) << "one poll at start, then one every 3 s";
    EXPECT_EQ(defaults.writeCount(), writes);
}

TEST_F(ConfigSyncTest, StartAppliesTheCacheBeforeTheFirstReply) {
    registered();
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    defaults.set(MacDeviceConfigService::cachedUnlockThresholdKey, -50.0);
    http.hold = true;
    config.start();
    EXPECT_EQ(target.secrets, (std::vector<std::optional<std::string>>{std::nullopt}))
        << "without a cached secret the central's is cleared";
    EXPECT_EQ(target.configurations, (std::vector<Configuration>{{kPhone, -75.0, -50.0}}));
    EXPECT_EQ(http.heldCount(), 1u);
}

TEST_F(ConfigSyncTest, StartWithoutACachedPhoneWaitsForTheFirstReply) {
    registered();
    defaults.set(MacDeviceConfigService::legacySharedSecretKey, "aa");
    http.hold = true;
    config.start();
    loop.runUntilIdle();
    EXPECT_TRUE(target.configurations.empty());
    EXPECT_TRUE(target.secrets.empty());
}

TEST_F(ConfigSyncTest, AnUnregisteredDesktopDoesNotPoll) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    config.start();
    loop.advanceSeconds(10);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(config.isSyncing());
}

TEST_F(ConfigSyncTest, TheDesktopKeepsItsCacheWhileTheServiceIsAway) {
    registered();
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey, kPhone);
    keychain.items[secretKey()] = SecretText("aa");
    LogCapture log;
    fail(HttpError::Kind::cannotConnect);
    config.start();
    loop.advanceSeconds(5 * 60);
    EXPECT_GT(http.requests.size(), 90u);
    EXPECT_EQ(target.configurations, (std::vector<Configuration>{{kPhone, -75.0, -60.0}}));
    EXPECT_EQ(target.secrets, (std::vector<std::optional<std::string>>{std::nullopt, "aa"}))
        << "none until the secret store answers, then its secret";

    answer(withConfig({{"paired_ble_peripheral_uuid", kPhone}}));
    loop.advanceSeconds(3);
    EXPECT_EQ(target.configurations.size(), 2u);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.find("servicio no disponible") != std::string::npos; }),
              1);
    EXPECT_TRUE(log.contains("MacDeviceConfigService: servicio disponible de nuevo"));
}

TEST_F(ConfigSyncTest, LogoutStopsThePollAndTheScanAndDropsRepliesInFlight) {
    registered();
    http.hold = true;
    config.start();
    auth.logout();
    http.releaseAll();
    answer(withConfig({{"paired_ble_peripheral_uuid", kPhone}}));
    http.hold = false;
    loop.advanceSeconds(30);
    EXPECT_EQ(http.requests.size(), 1u);
    EXPECT_TRUE(target.configurations.empty());
    EXPECT_EQ(target.scanStops, 1);
    EXPECT_FALSE(config.isSyncing());
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::userIdKey));
    EXPECT_EQ(config.macDeviceId(), 3) << "the device record is kept for the next login";
    EXPECT_EQ(stored(tokenKey()), "token-3");
}

TEST_F(ConfigSyncTest, RepliesOfOverlappingPollsAreHandledOneAfterTheOther) {
    registered();
    http.hold = true;
    answer(withConfig({{"paired_ble_peripheral_uuid", kPhone}, {"rssi_lock_threshold", -70}}));
    config.fetchConfig();
    answer(withConfig({{"paired_ble_peripheral_uuid", kPhone}, {"rssi_lock_threshold", -71}}));
    config.fetchConfig();
    http.release(1);  // the later poll answers first
    http.release(0);
    loop.runUntilIdle();
    EXPECT_EQ(target.configurations,
              (std::vector<Configuration>{{kPhone, -71.0, -60.0}, {kPhone, -70.0, -60.0}}));
}

// The remote requests see the flags already updated and the phone not yet
// cached; further consumers follow them.
class OrderProbe final : public ConfigurationConsumer,
                         public PushTokenSender,
                         public RemoteRequestTarget {
  public:
    OrderProbe(Preferences& defaults, std::vector<std::string>& events)
        : defaults_(defaults), events_(events) {}
    void configurationArrived(const DeviceConfiguration& config, std::int64_t macDeviceId) override {
        events_.push_back("consumer " + config.lockRequestedAt.value_or("-") + " for " +
                          std::to_string(macDeviceId) + cached());
    }
    void sendPendingPushTokenIfNeeded() override { events_.push_back("push token"); }
    void lockNow() override { events_.push_back("lock" + cached()); }
    void unlockNow(std::optional<std::string>, bool, UnlockResult done) override {
        events_.push_back("unlock" + cached());
        done(false, "not_locked");
    }

  private:
    std::string cached() const {
        return defaults_.contains(MacDeviceConfigService::cachedPeripheralUUIDKey) ? " cached"
                                                                                   : " uncached";
    }

    Preferences& defaults_;
    std::vector<std::string>& events_;
};

TEST_F(ConfigSyncTest, RemoteRequestsAndThePushTokenJoinAtTheirSteps) {
    registered();
    std::vector<std::string> events;
    OrderProbe probe(defaults, events);
    MacDeviceConfigService probed(MacDeviceConfigService::Collaborators{client,
                                                                        defaults,
                                                                        notifications,
                                                                        loop,
                                                                        identity,
                                                                        prompts,
                                                                        l10n,
                                                                        gate,
                                                                        target,
                                                                        probe,
                                                                        probe,
                                                                        keychain,
                                                                        kLogin,
                                                                        {&probe}});
    auto flag = notifications.subscribe(notification::supervisionConfigChanged,
                                        [&](const Notification&) { events.push_back("supervision"); });
    answer(withConfig({{"paired_ble_peripheral_uuid", kPhone},
                       {"lock_requested_at", "s1"},
                       {"supervision_enabled", false}}));
    probed.fetchConfig();
    loop.runUntilIdle();
    probed.sendPendingPushToken();
    EXPECT_EQ(events, (std::vector<std::string>{"push token", "supervision", "lock uncached",
                                                "consumer s1 for 3 uncached", "push token"}));
}

// --- registration ---------------------------------------------------------------

class RegistrationTest : public ServiceFixture {
protected:
    std::optional<bool> registerNow() {
        std::optional<bool> result;
        config.registerMac("pro", "Desk", "0.1.0", [&](bool ok) { result = ok; });
        loop.runUntilIdle();
        return result;
    }
};

TEST_F(RegistrationTest, SendsTheDescriptionAndStoresIdAndToken) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    answer(R"({"status":"success","mac_device_id":12,"session_token":"tok"})");
    EXPECT_EQ(registerNow(), true);
    ASSERT_EQ(urls(), std::vector<std::string>{url("devices/register_mac.php")});
    EXPECT_EQ(bodyOf(http.requests[0]), (json::Value{{"user_id", 7},
                                                     {"name", "Desk"},
                                                     {"target_type", "pro"},
                                                     {"hardware_uuid", identity.uuid.value},
                                                     {"app_version", "0.1.0"},
                                                     {"os_version", identity.version}}));
    EXPECT_EQ(config.macDeviceId(), 12);
    EXPECT_EQ(stored(tokenKey(12)), "tok");

    answer(R"({"mac_device_id":12,"session_token":""})");
    EXPECT_EQ(registerNow(), true);
    EXPECT_EQ(bodyOf(http.requests[1]).value("mac_device_id", 0), 12) << "re-registration names the record";
    EXPECT_EQ(stored(tokenKey(12)), "tok") << "an empty token is not kept";
}

TEST_F(RegistrationTest, FailsWithoutAUserOrWithoutADeviceIdInTheReply) {
    EXPECT_EQ(registerNow(), false);
    EXPECT_TRUE(http.requests.empty());

    defaults.set(MacDeviceConfigService::userIdKey, 7);
    for (const char* body : {R"({"status":"success","session_token":"tok"})",
                             R"({"mac_device_id":"12","session_token":"tok"})", "[]"}) {
        answer(body);
        EXPECT_EQ(registerNow(), false) << body;
    }
    fail(HttpError::Kind::timedOut);
    EXPECT_EQ(registerNow(), false);
    EXPECT_FALSE(defaults.contains(MacDeviceConfigService::macDeviceIdKey));
    EXPECT_TRUE(keychain.items.empty());
}

TEST_F(RegistrationTest, HardwareIdentityFallsBackAsTheMachineAllows) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    answer(R"({"mac_device_id":12})");
    identity.uuid = {SystemIdentity::HardwareUUID::State::unusable, {}};
    registerNow();
    identity.uuid = {SystemIdentity::HardwareUUID::State::missing, {}};
    registerNow();
    registerNow();
    ASSERT_EQ(http.requests.size(), 3u);
    EXPECT_EQ(bodyOf(http.requests[0])["hardware_uuid"], "unknown");
    const std::regex fresh("unknown-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::string first = bodyOf(http.requests[1])["hardware_uuid"];
    EXPECT_TRUE(std::regex_match(first, fresh)) << first;
    EXPECT_NE(first, bodyOf(http.requests[2])["hardware_uuid"].get<std::string>());
}

// --- flags --------------------------------------------------------------------

TEST_F(ServiceFixture, FlagSettersStoreAndUploadOnlyWhenRegistered) {
    config.setRequireUnlockConfirmation(false);
    EXPECT_FALSE(config.cachedRequireUnlockConfirmation());
    EXPECT_TRUE(http.requests.empty());

    registered();
    answer(R"({"status":"success"})");
    config.setRequireUnlockConfirmation(true);
    config.setRequirePasswordForSupervision(true);
    config.setSupervisionEnabled(false);
    ASSERT_EQ(http.requests.size(), 3u);
    EXPECT_EQ(bodyOf(http.requests[0]), (json::Value{{"mac_device_id", 3}, {"require_unlock_confirmation", true}}));
    EXPECT_EQ(bodyOf(http.requests[1]),
              (json::Value{{"mac_device_id", 3}, {"require_password_for_supervision", true}}));
    EXPECT_EQ(bodyOf(http.requests[2]), (json::Value{{"mac_device_id", 3}, {"supervision_enabled", false}}));
    for (const auto& r : http.requests) EXPECT_EQ(r.url, url("devices/update_config.php"));
    EXPECT_TRUE(config.cachedRequirePasswordForSupervision());
    EXPECT_FALSE(config.cachedSupervisionEnabled());
}

TEST_F(ServiceFixture, CachedFlagsOfTheWrongTypeReadAsTheirDefaults) {
    defaults.set(MacDeviceConfigService::cachedRequireUnlockConfirmationKey, "no");
    defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, 0);
    defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, 1.0);
    EXPECT_TRUE(config.cachedRequireUnlockConfirmation());
    EXPECT_TRUE(config.cachedSupervisionEnabled());
    EXPECT_FALSE(config.cachedRequirePasswordForSupervision());
}

class SupervisionSwitchTest : public ServiceFixture,
                              public ::testing::WithParamInterface<GateRow> {};

TEST_P(SupervisionSwitchTest, GuardsSwitchingOffWithTheCloseProtectionPassword) {
    const auto& p = GetParam();
    const bool enable = p.bypass;  // switching on is never guarded
    registered();
    answer(R"({"status":"success"})");
    defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, !enable);
    defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, p.demanded);
    closeProtection.password = p.password;
    prompts.passwordAnswers.push_back(p.typed);
    ConfigNotifications heard(notifications);

    EXPECT_EQ(config.setSupervisionEnabledFromMac(enable), p.wentAhead);
    ASSERT_EQ(prompts.passwordPrompts.size(), p.prompted ? 1u : 0u);
    if (p.prompted) {
        EXPECT_EQ(prompts.passwordPrompts[0].title, l10n.text(L10nKey("supervision.password_prompt.title")));
        EXPECT_EQ(prompts.passwordPrompts[0].body, l10n.text(L10nKey("supervision.password_prompt.body")));
        EXPECT_EQ(prompts.passwordPrompts[0].firstButton, l10n.text(L10nKey("closeprotection.prompt.confirm")));
        EXPECT_EQ(prompts.passwordPrompts[0].secondButton, l10n.text(L10nKey("closeprotection.prompt.cancel")));
    }
    EXPECT_EQ(prompts.messages.size(), p.wrongMessage ? 1u : 0u);
    if (p.wrongMessage) {
        EXPECT_EQ(prompts.messages[0], l10n.text(L10nKey("closeprotection.prompt.wrong")));
    }
    EXPECT_EQ(config.cachedSupervisionEnabled(), p.wentAhead ? enable : !enable);
    EXPECT_EQ(http.requests.size(), p.wentAhead ? 1u : 0u);
    if (p.wentAhead) {
        EXPECT_EQ(heard.supervision, (std::vector<std::pair<bool, bool>>{{enable, p.demanded}}));
        EXPECT_EQ(heard.senders, std::vector<const void*>{nullptr}) << "a local change has no sender";
    } else {
        EXPECT_TRUE(heard.supervision.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Gate, SupervisionSwitchTest, ::testing::ValuesIn(kCloseProtectionGate),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvane::testing
