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
    return {[&journal, name, takesTargetType](const std::string& targetType) {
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
        completion(registrationSucceeds);
    }
    void fetchConfig() override { journal_.calls.push_back("fetchConfig"); }
    void sendPendingPushToken() override { journal_.calls.push_back("sendPushToken"); }

  private:
    Journal& journal_;
};

class AppStartTest : public ::testing::Test {
  protected:
    AppStartTest() : sim(loop, loop), preferences(storage) {}

    // The whole start order, every subsystem present.
    StartList allSteps() {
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
    sim.host.hostName.reset();
    sim.host.version.reset();
    config.registrationSucceeds = false;
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    std::optional<bool> result;

    lifecycle.start("pro", [&](bool ok) { result = ok; });

    EXPECT_EQ(journal.calls.back(), "register(pro, Linux, 1.0)");
    EXPECT_EQ(result, false);
}

TEST_F(AppStartTest, SecondStartRunsTheWholeSequenceAgain) {
    preferences.standard().set(DeviceRecord::userIdKey, 1);
    AppLifecycleController lifecycle(preferences.standard(), sim.host, allSteps(), config);
    lifecycle.start("pro");
    const auto once = journal.calls;
    lifecycle.start("pro");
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

INSTANTIATE_TEST_SUITE_P(UserIds, NoUserTest, ::testing::Values(std::nullopt, 0, -3));

TEST_F(AppStartTest, UserIdOfTheWrongTypeCountsAsNobody) {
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
    EXPECT_THAT(sim.instances.terminated, ElementsAre(311, 977));
    EXPECT_TRUE(log.contains(
        "AppDelegate: matando instancia anterior de esta app (pid 311) para liberar Bluetooth"));
    EXPECT_TRUE(log.contains("(pid 977)"));
    EXPECT_TRUE(sim.shell.accessory);
    EXPECT_EQ(sim.push.registrations, 1);
}

TEST_F(AppDelegateTest, ProgramThatCannotTellItsIdentitySkipsTheRule) {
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
    sim.shell.requestTermination();
    EXPECT_FALSE(sim.shell.terminated);
    EXPECT_EQ(sim.shell.refusedTerminations, 1);

    app.delegate().allowNextTermination = true;
    sim.shell.requestTermination();
    EXPECT_TRUE(sim.shell.terminated);
    EXPECT_FALSE(app.delegate().allowNextTermination) << "consumed by the termination it allowed";
}

}  // namespace
}  // namespace corvane
