/*
 * Tests the start sequence and the application's launch behaviour. AppLifecycleController's start
 * sequence is checked through a journal that records, in order, each start step and each call to a
 * fake configuration sync. The AppDelegate tests build a full Application on the simulated
 * platform and virtual run loop. They check that older instances are ended, that the push token is
 * stored, and that quitting is refused. Close-protection quits are driven by queued prompt answers
 * and secret-store failure modes, with loop.runUntilIdle() letting the store's asynchronous
 * answers arrive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppDelegate.hpp"
#include "app/AppLifecycleController.hpp"
#include "app/Application.hpp"
#include "app/ConfigurationSync.hpp"
#include "app/SettingsKeys.hpp"
#include "platform/sim/SimPlatform.hpp"
#include "service/DeviceRecord.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/SecretText.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;

// Records every start-sequence call in one list so the order shows.
class Journal {
  public:
    std::vector<std::string> calls;
};

// A subsystem's entry in the start list that writes its name to the
// journal, with the target type when it takes one.
StartStep journalled(Journal& journal, std::string name, bool takesTargetType = false,
                     std::string loggedAs = {}) {
    // The journal is captured by reference, so it must outlive the StartList; the fixture's
    // journal member does. The name is copied.
    return {[&journal, name, takesTargetType](const std::string& targetType) {
                // A step that takes the target type records it in brackets, e.g.
                // "autoUnlock(pro)".
                journal.calls.push_back(takesTargetType ? name + "(" + targetType + ")" : name);
            },
            std::move(loggedAs)};
}

class FakeConfigurationSync final : public ConfigurationSync {
  public:
    explicit FakeConfigurationSync(Journal& journal) : journal_(journal) {}
    bool registrationSucceeds = true;

    void registerDevice(const std::string& targetType, const std::string& deviceName,
                        const std::string& appVersion,
                        std::function<void(bool)> completion) override {
        journal_.calls.push_back("register(" + targetType + ", " + deviceName + ", " + appVersion +
                                 ")");
        // Completion runs synchronously, so the start callback has its result before start()
        // returns.
        completion(registrationSucceeds);
    }
    void fetchConfig() override { journal_.calls.push_back("fetchConfig"); }
    void sendPendingPushToken() override { journal_.calls.push_back("sendPushToken"); }

  private:
    Journal& journal_;
};

class AppStartTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order: storage and loop come before the sim and
    // preferences that refer to them.
    AppStartTest() : sim(loop, loop), preferences(storage) {}

    // The whole start order, every subsystem present.
    StartList allSteps() {
        // Only monitor and batteries carry a logged name, and the first test expects log lines for
        // exactly those two.
        return {journalled(journal, "configSync"),
                journalled(journal, "autoLock"),
                journalled(journal, "autoUnlock", /*takesTargetType=*/true),
                journalled(journal, "tamper"),
                journalled(journal, "monitor", false, "SystemMonitorService"),
                journalled(journal, "batteries", false, "PeripheralBatteryService"),
                journalled(journal, "sessionObserver"),
                journalled(journal, "intrusion", /*takesTargetType=*/true)};
    }

    MemoryPreferencesStorage storage;
    VirtualRunLoop loop;
    SimPlatform sim;
    PreferencesStore preferences;
    Journal journal;
    // Declared after journal, so the reference it takes is already valid.
    FakeConfigurationSync config{journal};
};

TEST_F(AppStartTest, StartsEveryServiceInOrderThenRegistersAndFetches) {
    preferences.standard().set(DeviceRecord::userIdKey, 7);
    sim.host.hostName = "Ana's desk";
    sim.host.version = "2.3";
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    LogCapture log;
    std::optional<bool> result;

    lifecycle.start("pro", [&](bool ok) { result = ok; });

    // Steps run in list order, then registration, then the config fetch; sendPushToken is not part
    // of start.
    EXPECT_THAT(journal.calls,
                ElementsAre("configSync", "autoLock", "autoUnlock(pro)", "tamper", "monitor",
                            "batteries", "sessionObserver", "intrusion(pro)",
                            "register(pro, Ana's desk, 2.3)", "fetchConfig"));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(lifecycle.started());
    EXPECT_THAT(
        log.lines(),
        ElementsAre("🩺 [AppLifecycleController] llamando a SystemMonitorService.start()",
                    "🩺 [AppLifecycleController] llamando a PeripheralBatteryService.start()"));
}

TEST_F(AppStartTest, FailedRegistrationSkipsTheFetchAndReportsFalse) {
    preferences.standard().set(DeviceRecord::userIdKey, 1);
    // With host name and version cleared, the expected register call shows the values used
    // instead: "Linux" and "1.0".
    sim.host.hostName.reset();
    sim.host.version.reset();
    config.registrationSucceeds = false;
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    std::optional<bool> result;

    lifecycle.start("pro", [&](bool ok) { result = ok; });

    // Registration is the last call, so a failed registration means fetchConfig never runs.
    EXPECT_EQ(journal.calls.back(), "register(pro, Linux, 1.0)");
    EXPECT_EQ(result, false);
}

TEST_F(AppStartTest, SecondStartRunsTheWholeSequenceAgain) {
    preferences.standard().set(DeviceRecord::userIdKey, 1);
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    lifecycle.start("pro");
    const auto once = journal.calls;
    lifecycle.start("pro");
    // Each start repeats every step and the registration, so the journal exactly doubles.
    ASSERT_EQ(journal.calls.size(), 2 * once.size())
        << "services guard themselves, not the sequence";
}

class NoUserTest : public AppStartTest, public ::testing::WithParamInterface<std::optional<int>> {};

TEST_P(NoUserTest, StartsNothingAndReportsFalseAtOnce) {
    if (GetParam()) preferences.standard().set(DeviceRecord::userIdKey, *GetParam());
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    std::optional<bool> result;
    lifecycle.start("pro", [&](bool ok) { result = ok; });
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(result, false);
    EXPECT_FALSE(lifecycle.started());
}

// A missing id, 0 and a negative id all count as no user.
INSTANTIATE_TEST_SUITE_P(UserIds, NoUserTest, ::testing::Values(std::nullopt, 0, -3));

TEST_F(AppStartTest, UserIdOfTheWrongTypeCountsAsNobody) {
    // A string "7" is not accepted as a user id, even though its text is a number.
    preferences.standard().set(DeviceRecord::userIdKey, "7");
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    lifecycle.start("pro");
    EXPECT_TRUE(journal.calls.empty());
}

class AppDelegateTest : public AppStartTest {
  protected:
    AppDelegateTest()
        : app(sim.view(), preferences, Localization::forLanguage("en"),
              ServiceEndpoint::fromSetting(std::nullopt)) {}
    Application app;
};

TEST_F(AppDelegateTest, LaunchEndsOlderInstancesNamingEachPidAndCarriesOn) {
    sim.instances.others = {311, 4242, 977};  // 4242 is this process
    LogCapture log;
    app.launch();
    // Only the other pids are ended, and launch still goes on to set the accessory mode and
    // register once for push.
    EXPECT_THAT(sim.instances.terminated, ElementsAre(311, 977));
    EXPECT_TRUE(log.contains(
        "AppDelegate: matando instancia anterior de esta app (pid 311) para liberar Bluetooth"));
    EXPECT_TRUE(log.contains("(pid 977)"));
    EXPECT_TRUE(sim.shell.accessory);
    EXPECT_EQ(sim.push.registrations, 1);
}

TEST_F(AppDelegateTest, ProgramThatCannotTellItsIdentitySkipsTheRule) {
    // Without a program identity, no other instance is ended, even though one is listed.
    sim.instances.programIdentity.reset();
    sim.instances.others = {311};
    app.launch();
    EXPECT_TRUE(sim.instances.terminated.empty());
}

TEST_F(AppDelegateTest, PushTokenOf32BytesIsStoredAs64LowerCaseHexDigits) {
    Bytes token(32);
    for (std::size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<std::uint8_t>(i * 8 + 0x0a);
    sim.push.token = token;
    LogCapture log;
    app.launch();
    loop.runUntilIdle();

    const auto stored = preferences.standard().string(settings::pendingPushToken);
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored.substr(0, 8), "0a121a22");
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(log.contains("AppDelegate: token de push registrado (64 caracteres)"));
}

// No token is set in the simulator, so registration fails. The failure is only logged and nothing
// is stored.
TEST_F(AppDelegateTest, FailedPushRegistrationIsLoggedOnly) {
    LogCapture log;
    app.launch();
    loop.runUntilIdle();
    EXPECT_THAT(log.lines(),
                ElementsAre("AppDelegate: fallo registrando para notificaciones remotas -- "
                            "registro push simulado rechazado"));
    EXPECT_FALSE(preferences.standard().contains(settings::pendingPushToken));
}

TEST_F(AppDelegateTest, QuitIsRefusedUnlessTheTrayAllowedTheNextOne) {
    EXPECT_EQ(app.delegate().targetType, "pro");
    EXPECT_FALSE(app.delegate().applicationShouldTerminateAfterLastWindowClosed());
    // With allowNextTermination false, the shell's request is refused and counted.
    sim.shell.requestTermination();
    EXPECT_FALSE(sim.shell.terminated);
    EXPECT_EQ(sim.shell.refusedTerminations, 1);

    // The flag allows exactly one termination and is cleared by it.
    app.delegate().allowNextTermination = true;
    sim.shell.requestTermination();
    EXPECT_TRUE(sim.shell.terminated);
    EXPECT_FALSE(app.delegate().allowNextTermination) << "consumed by the termination it allowed";
}

// --- quitting under close protection --------------------------------------------------

struct QuitRow {
    const char* name;
    std::optional<std::string> password;  // saved in the secret store
    std::optional<std::string> typed;     // none: the prompt is cancelled
    // Defaults: a prompt is shown, no wrong-password message, and no quit.
    bool prompted = true;
    bool wrongMessage = false;
    bool quits = false;
};

// Rows check that the comparison is case-sensitive and that empty typed text does not match a
// non-empty password. They also check that an empty saved password is matched by empty text and
// that characters beyond the Basic Multilingual Plane compare exactly. In the first row the queued
// answer is never used.
const QuitRow kQuitRows[] = {
    {"NoPasswordQuitsAtOnce", std::nullopt, "ignored", false, false, true},
    {"Cancelled", "Cierre-1", std::nullopt},
    {"Wrong", "Cierre-1", "cierre-1", true, true},
    {"EmptyTextIsNotANonEmptyPassword", "Cierre-1", "", true, true},
    {"Right", "Cierre-1", "Cierre-1", true, false, true},
    {"TheSavedEmptyTextIsThePassword", "", "", true, false, true},
    {"BeyondTheBasicPlane", "llave 🔑𝄞", "llave 🔑𝄞", true, false, true},
};

// gtest prints the row by its name in failure messages.
void PrintTo(const QuitRow& row, std::ostream* out) {
    *out << row.name;
}

class QuitTest : public AppDelegateTest, public ::testing::WithParamInterface<QuitRow> {};

TEST_P(QuitTest, OnlyTheClosePasswordLetsTheApplicationQuit) {
    const auto& row = GetParam();
    if (row.password) {
        std::optional<bool> saved;
        app.closeProtection().saveCloseProtectionPassword(SecretText(*row.password),
                                                          [&](bool ok) { saved = ok; });
        loop.runUntilIdle();
        ASSERT_EQ(saved, true);
    }
    // A nullopt answer makes the simulated prompt act as cancelled.
    sim.prompts.passwordAnswers.push_back(row.typed);
    LogCapture log;

    app.closeProtection().requestQuit();
    EXPECT_FALSE(sim.shell.terminated) << "the store answers on a later turn";
    loop.runUntilIdle();

    EXPECT_EQ(sim.shell.terminated, row.quits);
    // A quit that goes through requestQuit is never refused by the shell.
    EXPECT_EQ(sim.shell.refusedTerminations, 0);
    EXPECT_FALSE(app.delegate().allowNextTermination) << "never left open for another quit";
    ASSERT_EQ(sim.prompts.passwordPrompts.size(), row.prompted ? 1u : 0u);
    if (row.prompted) {
        const auto& l10n = app.localization();
        const auto& alert = sim.prompts.passwordPrompts[0];
        EXPECT_EQ(alert.title, l10n.text(L10nKey("closeprotection.prompt.title")));
        EXPECT_EQ(alert.body, l10n.text(L10nKey("closeprotection.prompt.body")));
        EXPECT_EQ(alert.firstButton, l10n.text(L10nKey("closeprotection.prompt.confirm")));
        EXPECT_EQ(alert.secondButton, l10n.text(L10nKey("closeprotection.prompt.cancel")));
    }
    EXPECT_EQ(sim.prompts.messages, row.wrongMessage
                                        ? std::vector<std::string>{app.localization().text(
                                              L10nKey("closeprotection.prompt.wrong"))}
                                        : std::vector<std::string>{});
    for (const auto& line : log.lines()) {
        // An empty password is skipped, since find("") would match every line at position 0.
        if (row.password && !row.password->empty()) {
            EXPECT_EQ(line.find(*row.password), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, QuitTest, ::testing::ValuesIn(kQuitRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A quit that was refused leaves nothing behind: the system's own request
// that follows is refused too, and the next try at the prompt may succeed.
TEST_F(AppDelegateTest, ARefusedQuitOpensNothingForOtherTerminations) {
    app.closeProtection().saveCloseProtectionPassword(SecretText("pw"), {});
    // "PW" fails on case, and the later "pw" succeeds, showing that the earlier refusal left
    // nothing behind.
    sim.prompts.passwordAnswers = {"PW", "pw"};
    app.closeProtection().requestQuit();
    loop.runUntilIdle();
    sim.shell.requestTermination();
    EXPECT_FALSE(sim.shell.terminated);
    EXPECT_EQ(sim.shell.refusedTerminations, 1);

    app.closeProtection().requestQuit();
    loop.runUntilIdle();
    EXPECT_TRUE(sim.shell.terminated) << "no count of attempts, no delay";
}

// Whatever keeps the store from answering reads as no password: the owner
// is never locked into a running application by a broken keyring, and no
// protected change goes through on it.
TEST_F(AppDelegateTest, AStoreThatFailsLeavesTheApplicationQuittable) {
    struct Failure {
        const char* name;
        void (*apply)(SimKeychain&);
    };
    const Failure failures[] = {
        {"absent", [](SimKeychain& k) { k.available = false; }},
        {"locked", [](SimKeychain& k) { k.locked = true; }},
        {"one error", [](SimKeychain& k) { k.failNextCall = true; }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        // The same application runs every iteration, so the store and shell are reset before each
        // failure mode.
        sim.keychain.items.clear();
        sim.keychain.available = true;
        sim.keychain.locked = false;
        sim.shell.terminated = false;
        app.closeProtection().saveCloseProtectionPassword(SecretText("pw"), {});
        loop.runUntilIdle();
        failure.apply(sim.keychain);
        app.closeProtection().requestQuit();
        loop.runUntilIdle();
        EXPECT_TRUE(sim.shell.terminated);

        // Every other protected change is refused instead, without a question.
        failure.apply(sim.keychain);
        std::optional<bool> confirmed;
        app.closeProtection().gate().confirm(L10nKey("thresholds.password_prompt.title"),
                                             L10nKey("thresholds.password_prompt.body"),
                                             [&](bool ok) { confirmed = ok; });
        loop.runUntilIdle();
        EXPECT_EQ(confirmed, false);
        EXPECT_TRUE(sim.prompts.passwordPrompts.empty());
    }
}

TEST_F(AppDelegateTest, SavingAndRemovingTheClosePasswordUseTheOwnersItem) {
    std::vector<bool> answers;
    const auto record = [&](bool ok) { answers.push_back(ok); };
    app.closeProtection().saveCloseProtectionPassword(SecretText("pw"), record);
    loop.runUntilIdle();
    // The item is keyed by the service, the owner's login name and no further part.
    const SimKeychain::Key key{std::string(Keychain::closeProtectionService), sim.host.loginName(),
                               std::nullopt};
    ASSERT_EQ(sim.keychain.items.count(key), 1u);
    EXPECT_EQ(sim.keychain.items.at(key).reveal(), "pw");

    app.closeProtection().deleteCloseProtectionPassword(record);
    app.closeProtection().deleteCloseProtectionPassword(record);
    sim.keychain.locked = true;
    app.closeProtection().saveCloseProtectionPassword(SecretText("pw"), record);
    loop.runUntilIdle();
    // The answers come from the save, two deletes and the locked save, in that order.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false}))
        << "removing what is not there succeeds; a locked store refuses the save";
    EXPECT_TRUE(sim.keychain.items.empty());
}

}  // namespace
}  // namespace corvane
