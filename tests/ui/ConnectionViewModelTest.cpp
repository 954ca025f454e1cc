// The connection view model on virtual time: its first values, what each
// notification does to its fields, the account operations against a
// scripted network and the reference service, the registration result, the
// logout and the supervision switch.
#include <gtest/gtest.h>

#include <memory>

#include "UiFixture.hpp"
#include "ui/ConnectionViewModel.hpp"

namespace corvane::testing {
namespace {

using Field = ConnectionViewModel::Field;

class ConnectionViewModelTest : public UiFixture {
  protected:
    std::unique_ptr<ConnectionViewModel> make() {
        auto model = std::make_unique<ConnectionViewModel>(
            "pro", ConnectionViewModel::Collaborators{notifications, defaults, l10n, auth, config,
                                                      starter, sessionPassword, closeProtection});
        changes = model->changed.connect([this](Field f) { changed.push_back(f); });
        return model;
    }
    // Every request is answered with this body instead of by the service.
    void answer(std::string body) {
        http.responder = [body = std::move(body)](const HttpRequest&) {
            return HttpResult(HttpResponse{200, body});
        };
    }
    void post(std::string_view name, const NotificationPayload& payload = {}) {
        notifications.post(name, nullptr, payload);
    }

    std::vector<Field> changed;
    Connection changes;
};

TEST_F(ConnectionViewModelTest, FirstValuesComeFromThePreferencesAndLaterFromTheSecretStore) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, false);
    defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, true);
    defaults.set(MacDeviceConfigService::cachedRequireUnlockConfirmationKey, false);
    saveInStore(Keychain::sessionPasswordService, "session secret");
    saveInStore(Keychain::closeProtectionService, "");

    const auto model = make();
    EXPECT_EQ(model->targetType(), "pro");
    EXPECT_TRUE(model->isLoggedIn());
    EXPECT_FALSE(model->supervisionEnabled());
    EXPECT_TRUE(model->requirePasswordForSupervision());
    EXPECT_FALSE(model->requireUnlockConfirmation());
    EXPECT_EQ(model->proximityState(), ProximityState::unknown);
    EXPECT_EQ(model->currentRSSI(), std::nullopt);
    EXPECT_EQ(model->userName(), "");
    EXPECT_FALSE(model->isRegistered());
    // Logged in: the services start at once with the target type.
    EXPECT_EQ(starter.targetTypes, std::vector<std::string>{"pro"});
    EXPECT_EQ(model->statusMessage(), "Looking for your phone…");

    EXPECT_FALSE(model->hasSavedUnlockPassword()) << "the store has not answered yet";
    EXPECT_FALSE(model->hasCloseProtection());
    loop.runUntilIdle();
    EXPECT_TRUE(model->hasSavedUnlockPassword());
    EXPECT_TRUE(model->hasCloseProtection()) << "the empty password is a password";
}

TEST_F(ConnectionViewModelTest, NobodyLoggedInStartsNothingAndAFailingStoreMeansNoPasswords) {
    saveInStore(Keychain::sessionPasswordService, "session secret");
    keychain.locked = true;
    const auto model = make();
    loop.runUntilIdle();
    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_TRUE(starter.targetTypes.empty());
    EXPECT_EQ(model->statusMessage(), "");
    EXPECT_FALSE(model->hasSavedUnlockPassword());
}

// What a series of notifications leaves in the fields.
struct EventCase {
    const char* name;
    std::vector<std::pair<std::string_view, NotificationPayload>> posts;
    std::function<void(const ConnectionViewModel&)> check;
};

class ConnectionViewModelEventTest : public ConnectionViewModelTest,
                                     public ::testing::WithParamInterface<EventCase> {};

TEST_P(ConnectionViewModelEventTest, Fields) {
    const auto model = make();
    for (const auto& [name, payload] : GetParam().posts) post(name, payload);
    GetParam().check(*model);
}

NotificationPayload with(std::string_view key, PayloadValue value) {
    return NotificationPayload().set(key, std::move(value));
}
NotificationPayload rssi(double smoothed, double raw) {
    return with(payload::rssi, smoothed).set(payload::rawRssi, raw);
}

namespace n = notification;

INSTANTIATE_TEST_SUITE_P(
    Notifications, ConnectionViewModelEventTest,
    ::testing::Values(
        EventCase{"ProximitySetsTheState",
                  {{n::proximityChanged, with(payload::state, ProximityState::inBetween)}},
                  [](const auto& m) { EXPECT_EQ(m.proximityState(), ProximityState::inBetween); }},
        EventCase{"ProximityWithoutAStateIsIgnored",
                  {{n::proximityChanged, with(payload::state, ProximityState::near)},
                   {n::proximityChanged, {}},
                   {n::proximityChanged, with(payload::state, std::string("away"))}},
                  [](const auto& m) { EXPECT_EQ(m.proximityState(), ProximityState::near); }},
        EventCase{"RssiSetsBothValues",
                  {{n::rssiUpdated, rssi(-64.5, -70)}},
                  [](const auto& m) {
                      EXPECT_EQ(m.currentRSSI(), -64.5);
                      EXPECT_EQ(m.currentRawRSSI(), -70.0);
                  }},
        EventCase{
            "RssiMissingAValueEmptiesIt",
            {{n::rssiUpdated, rssi(-64.5, -70)}, {n::rssiUpdated, with(payload::rssi, -66.0)}},
            [](const auto& m) {
                EXPECT_EQ(m.currentRSSI(), -66.0);
                EXPECT_EQ(m.currentRawRSSI(), std::nullopt);
            }},
        EventCase{"LostClearsBothRssiValuesButNotTheState",
                  {{n::proximityChanged, with(payload::state, ProximityState::away)},
                   {n::rssiUpdated, rssi(-80, -82)},
                   {n::peripheralLost, {}}},
                  [](const auto& m) {
                      EXPECT_EQ(m.currentRSSI(), std::nullopt);
                      EXPECT_EQ(m.currentRawRSSI(), std::nullopt);
                      EXPECT_EQ(m.proximityState(), ProximityState::away);
                  }},
        EventCase{"BluetoothPoweredOn",
                  {{n::bluetoothStateChanged, with(payload::poweredOn, true)}},
                  [](const auto& m) { EXPECT_TRUE(m.isBluetoothOn()); }},
        EventCase{"BluetoothMistypedIsIgnored",
                  {{n::bluetoothStateChanged, with(payload::poweredOn, true)},
                   {n::bluetoothStateChanged, with(payload::poweredOn, 0.0)}},
                  [](const auto& m) { EXPECT_TRUE(m.isBluetoothOn()); }},
        EventCase{"PeripheralUuidSetThenMissing",
                  {{n::peripheralUUIDChanged, with(payload::peripheralUUID, std::string("AB-12"))}},
                  [](const auto& m) { EXPECT_EQ(m.pairedPeripheralUUID(), "AB-12"); }},
        EventCase{"PeripheralUuidMissingEmptiesIt",
                  {{n::peripheralUUIDChanged, with(payload::peripheralUUID, std::string("AB-12"))},
                   {n::peripheralUUIDChanged, {}}},
                  [](const auto& m) { EXPECT_EQ(m.pairedPeripheralUUID(), std::nullopt); }},
        EventCase{
            "AuthCheckFailedWithReason",
            {{n::authCheckCompleted,
              with(payload::authenticated, false).set(payload::reason, std::string("timeout"))}},
            [](const auto& m) {
                EXPECT_EQ(m.lastAuthCheckPassed(), false);
                EXPECT_EQ(m.lastAuthCheckReason(), "timeout");
            }},
        EventCase{
            "AuthCheckMistypedEmptiesBoth",
            {{n::authCheckCompleted,
              with(payload::authenticated, false).set(payload::reason, std::string("timeout"))},
             {n::authCheckCompleted, with(payload::authenticated, std::string("yes"))}},
            [](const auto& m) {
                EXPECT_EQ(m.lastAuthCheckPassed(), std::nullopt);
                EXPECT_EQ(m.lastAuthCheckReason(), std::nullopt);
            }},
        EventCase{"UnlockConfirmationFollowsAndIgnoresAMissingValue",
                  {{n::requireUnlockConfirmationChanged, with(payload::require, false)},
                   {n::requireUnlockConfirmationChanged, {}}},
                  [](const auto& m) { EXPECT_FALSE(m.requireUnlockConfirmation()); }},
        EventCase{"SupervisionSetsBothFlags",
                  {{n::supervisionConfigChanged,
                    with(payload::enabled, false).set(payload::requirePassword, true)}},
                  [](const auto& m) {
                      EXPECT_FALSE(m.supervisionEnabled());
                      EXPECT_TRUE(m.requirePasswordForSupervision());
                  }},
        EventCase{
            "SupervisionMistypedValueKeepsThatFlag",
            {{n::supervisionConfigChanged,
              with(payload::enabled, std::string("off")).set(payload::requirePassword, true)}},
            [](const auto& m) {
                EXPECT_TRUE(m.supervisionEnabled());
                EXPECT_TRUE(m.requirePasswordForSupervision());
            }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ConnectionViewModelTest, ChangedNamesEachFieldOnceAndOnlyWhenItsValueChanges) {
    const auto model = make();
    post(notification::rssiUpdated, rssi(-60, -61));
    post(notification::rssiUpdated, rssi(-60, -58));
    post(notification::proximityChanged, with(payload::state, ProximityState::unknown));
    EXPECT_EQ(changed,
              (std::vector{Field::currentRSSI, Field::currentRawRSSI, Field::currentRawRSSI}));
}

TEST_F(ConnectionViewModelTest, ListeningEndsWithTheModel) {
    make().reset();
    post(notification::rssiUpdated, rssi(-60, -61));  // would touch a destroyed model
    loop.runUntilIdle();                              // and so would the store's answers
    EXPECT_TRUE(changed.empty());
}

// --- account operations -----------------------------------------------------

struct LoginCase {
    const char* name;
    const char* reply;
    std::string message;  // loginErrorMessage afterwards
    bool loggedIn;
};

class LoginTest : public ConnectionViewModelTest,
                  public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, Outcome) {
    const auto model = make();
    answer(GetParam().reply);
    model->login(kEmail, kPassword);
    EXPECT_EQ(model->loginErrorMessage(), "Connecting…") << "the progress line";
    loop.runUntilIdle();
    EXPECT_EQ(model->loginErrorMessage(), GetParam().message);
    EXPECT_EQ(model->isLoggedIn(), GetParam().loggedIn);
    EXPECT_EQ(starter.targetTypes.size(), GetParam().loggedIn ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LoginTest,
    ::testing::Values(
        LoginCase{"FailedWithEmptyMessageShowsError", R"({"status":"error","message":""})", "Error",
                  false},
        LoginCase{"FailedWithoutMessageShowsTheAccountText", R"({"status":"error"})",
                  "The e-mail or the password is not right.", false},
        LoginCase{"FailedWithMessageShowsIt", R"({"status":"error","message":"Cuenta bloqueada"})",
                  "Cuenta bloqueada", false},
        LoginCase{"NotJson", "<html>502</html>",
                  "The service sent an answer Corvane cannot read. Please try again later.", false},
        LoginCase{"Success", R"({"status":"success","user":{"id":9,"name":"Ana"}})", "", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ConnectionViewModelTest, ServiceUnreachableShowsWhyAndStaysLoggedOut) {
    const auto model = make();
    http.responder = [](const HttpRequest&) {
        return HttpResult(HttpError{HttpError::Kind::cannotConnect, "refused"});
    };
    model->login(kEmail, kPassword);
    loop.runUntilIdle();
    EXPECT_EQ(model->loginErrorMessage(),
              "Cannot reach the Corvane service. Check your network connection.");
    EXPECT_FALSE(model->isLoggedIn());
}

TEST_F(ConnectionViewModelTest, PasswordMismatchIsToldAndNothingIsSent) {
    const auto model = make();
    model->registerAccount("Ana", kEmail, kPassword, "correct horse ");
    loop.runUntilIdle();
    EXPECT_EQ(model->loginErrorMessage(), "The two passwords do not match.");
    EXPECT_TRUE(http.requests.empty());
    EXPECT_FALSE(model->isLoggedIn());
}

TEST_F(ConnectionViewModelTest, RegisteringWithTheReferenceServiceLogsInUnderTheAccountName) {
    const auto model = make();
    model->registerAccount("Ana", kEmail, kPassword, kPassword);
    loop.runUntilIdle();
    EXPECT_TRUE(model->isLoggedIn());
    EXPECT_EQ(model->userName(), "Ana");
    EXPECT_EQ(model->loginErrorMessage(), "");
    EXPECT_GT(defaults.integer(MacDeviceConfigService::userIdKey), 0);
    ASSERT_EQ(starter.targetTypes, std::vector<std::string>{"pro"});

    // A second account with the same address is refused with the service's message.
    const auto second = make();
    second->registerAccount("Otra", kEmail, "another one", "another one");
    loop.runUntilIdle();
    EXPECT_NE(second->loginErrorMessage(), "");
    EXPECT_NE(second->loginErrorMessage(), "Connecting…");
}

TEST_F(ConnectionViewModelTest, PairingCodeIsTrimmedOfSpacesAndTabsAtBothEndsOnly) {
    const struct {
        const char* name;
        const char* typed;
        const char* sent;
    } rows[] = {
        {"LeadingSpaceTrailingTab", " 482913\t", "482913"},
        {"InnerSpacesKept", "\t 482 913  ", "482 913"},
        {"OtherWhitespaceKept", "\n482913\r", "\n482913\r"},
        {"OnlyBlanks", " \t ", ""},
    };
    const auto model = make();
    answer(R"({"status":"error"})");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        http.requests.clear();
        model->redeemPairingCode(row.typed);
        loop.runUntilIdle();
        ASSERT_EQ(http.requests.size(), 1u);
        EXPECT_EQ(bodyOf(http.requests[0]).value("code", "?"), row.sent);
    }
}

TEST_F(ConnectionViewModelTest, PairingCodeFromThePhoneLogsIn) {
    signedUpAndRegistered();
    defaults.remove(MacDeviceConfigService::userIdKey);
    const auto token = service.phoneLogin(kEmail, kPassword);
    const std::string code =
        service.call("POST", "/mobile/create_pairing_code", json::Value::object(), token)
            .at("code");
    const auto model = make();
    model->redeemPairingCode("  " + code + "\t");
    loop.runUntilIdle();
    EXPECT_TRUE(model->isLoggedIn()) << model->loginErrorMessage();
    EXPECT_EQ(model->loginErrorMessage(), "");
}

TEST_F(ConnectionViewModelTest, WithoutAUsableServiceAddressTheFormSaysSoAndNothingIsSent) {
    ServiceClient plainHttp{http, ServiceEndpoint("http://service.example/api/v1")};
    AuthService plainAuth{plainHttp, defaults, l10n, config};
    ConnectionViewModel model("pro", {notifications, defaults, l10n, plainAuth, config, starter,
                                      sessionPassword, closeProtection});
    model.login(kEmail, kPassword);
    model.redeemPairingCode("482913");
    loop.runUntilIdle();
    EXPECT_EQ(model.loginErrorMessage(), l10n.text(L10nKey("service.error.no_address")));
    EXPECT_TRUE(http.requests.empty());
}

// --- thresholds ---------------------------------------------------------------

TEST_F(ConnectionViewModelTest, ThresholdsReachTheServiceUnlessThePasswordGateStopsThem) {
    signedUpAndRegistered();
    config.fetchConfig();  // the thresholds' stamp an upload is checked against
    loop.runUntilIdle();
    const auto model = make();
    std::optional<ThresholdUpdateResult> result;
    model->applyThresholds(-80.6, -58.2, false, [&](ThresholdUpdateResult r) { result = r; });
    loop.runUntilIdle();
    EXPECT_EQ(result, ThresholdUpdateResult::success());
    EXPECT_EQ(defaults.doubleValue(MacDeviceConfigService::cachedLockThresholdKey), -80.0);

    // Protected changes ask for the close-protection password; a cancel sends nothing.
    saveInStore(Keychain::closeProtectionService, "close secret");
    defaults.set(MacDeviceConfigService::thresholdsRequirePasswordKey, true);
    http.requests.clear();
    std::optional<bool> wentAhead;
    model->applyThresholds(
        -70, -50, false, [](ThresholdUpdateResult) { ADD_FAILURE() << "no upload was made"; },
        [&](bool ahead) { wentAhead = ahead; });
    loop.runUntilIdle();
    EXPECT_EQ(wentAhead, false);
    EXPECT_TRUE(http.requests.empty());
}

// --- the registration result ------------------------------------------------

TEST_F(ConnectionViewModelTest, RegistrationResultSetsTheStatusLine) {
    const struct {
        const char* name;
        std::int64_t storedDeviceId;
        bool registered;
        const char* status;
    } rows[] = {
        {"Registered", 0, true, "Looking for your phone…"},
        {"FailedWithoutEarlierRegistration", 0, false,
         "Offline: this computer will register with your account once the service can be "
         "reached."},
        {"FailedWithAStoredDeviceIdKeepsScanning", 3, false, "Looking for your phone…"},
    };
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.set(MacDeviceConfigService::macDeviceIdKey, row.storedDeviceId);
        const auto model = make();
        starter.answer(row.registered);
        EXPECT_EQ(model->isRegistered(), row.registered);
        EXPECT_EQ(model->statusMessage(), row.status);
    }
}

TEST_F(ConnectionViewModelTest, LogoutClearsTheSessionAndALateRegistrationChangesNothing) {
    defaults.set(MacDeviceConfigService::userIdKey, 7);
    const auto model = make();
    post(notification::proximityChanged, with(payload::state, ProximityState::near));
    post(notification::rssiUpdated, rssi(-55, -57));
    model->logout();

    EXPECT_FALSE(model->isLoggedIn());
    EXPECT_EQ(defaults.integer(MacDeviceConfigService::userIdKey), 0);
    EXPECT_EQ(model->proximityState(), ProximityState::unknown);
    EXPECT_EQ(model->currentRSSI(), std::nullopt);
    EXPECT_EQ(model->statusMessage(), "");
    EXPECT_EQ(model->loginErrorMessage(), "");

    starter.answer(true);  // the registration started before the logout
    EXPECT_FALSE(model->isRegistered());
    EXPECT_EQ(model->statusMessage(), "");
}

// --- the supervision switch -------------------------------------------------

TEST_F(ConnectionViewModelTest, SupervisionSwitchOffFollowsTheClosePasswordAnswer) {
    const struct {
        const char* name;
        std::optional<std::string> typed;
        bool enabledAfter;
    } rows[] = {
        {"Cancelled", std::nullopt, true},
        {"WrongPassword", "guess", true},
        {"RightPassword", "close secret", false},
    };
    saveInStore(Keychain::closeProtectionService, "close secret");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, true);
        defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, true);
        const auto model = make();
        prompts.passwordAnswers = {row.typed};
        model->toggleSupervision();
        loop.runUntilIdle();
        EXPECT_EQ(model->supervisionEnabled(), row.enabledAfter);
        EXPECT_EQ(config.cachedSupervisionEnabled(), row.enabledAfter);
    }
    EXPECT_EQ(prompts.passwordPrompts.size(), 3u) << "each switch-off asked";
}

TEST_F(ConnectionViewModelTest, SupervisionSwitchOnAsksNothing) {
    defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, false);
    defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, true);
    const auto model = make();
    model->toggleSupervision();
    loop.runUntilIdle();
    EXPECT_TRUE(model->supervisionEnabled());
    EXPECT_TRUE(prompts.passwordPrompts.empty());
}

}  // namespace
}  // namespace corvane::testing
