#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "events/NotificationNames.hpp"
#include "lock/AutoUnlockController.hpp"
#include "lock/PhoneVerification.hpp"
#include "testing/LogCapture.hpp"
#include "testing/SimUnlockDesk.hpp"

namespace corvane {
namespace {

constexpr const char* kNoWayLine =
    "AutoUnlockController: falta permiso de Accesibilidad, no se puede escribir la contraseña";

// A phone check that answers as scripted, some time after it was asked.
class ScriptedPhone final : public PhoneVerification {
  public:
    explicit ScriptedPhone(RunLoop& loop) : loop_(loop) {}

    bool authenticates = true;
    std::optional<std::string> reason;
    double answersAfterSeconds = 1.0;
    int asked = 0;

    void verifyRotatingCode(Completion completion) override {
        ++asked;
        pending_.push_back(loop_.schedule(
            seconds(answersAfterSeconds),
            [this, completion = std::move(completion)] { completion(authenticates, reason); }));
    }

  private:
    RunLoop& loop_;
    std::vector<Timer> pending_;
};

// One auth check as announced.
struct Check {
    bool authenticated = false;
    std::optional<std::string> reason;
    friend bool operator==(const Check&, const Check&) = default;
};

// The desktop a scenario starts from.
struct Desk {
    bool locked = true;
    bool sessionReachable = true;
    bool sessionUnlocks = true;
    bool keyboardCanType = true;
    std::optional<std::string> sessionPassword = std::string("abc");
    std::optional<std::string> closePassword;
};

class AutoUnlockFixture : protected testing::SimUnlockDesk {
  protected:
    void setUp(const Desk& desk) {
        screen.locked = desk.locked;
        screen.reachable = desk.sessionReachable;
        screen.unlocksOnRequest = desk.sessionUnlocks;
        keyboard.available = desk.keyboardCanType;
        if (desk.sessionPassword) keep(Keychain::sessionPasswordService, *desk.sessionPassword);
        if (desk.closePassword) keep(Keychain::closeProtectionService, *desk.closePassword);
    }

    void proximity(std::optional<ProximityState> state) {
        NotificationPayload p;
        if (state) {
            p.set(payload::state, *state);
        } else {
            p.set(payload::state, std::string("near"));  // not a proximity state
        }
        center.post(notification::proximityChanged, this, p);
    }

    NotificationCenter center;
    ScriptedPhone phone{loop};
    PasswordItem closePassword{keychain, Keychain::closeProtectionService, kLogin};
    AutoUnlockController controller{AutoUnlockController::Collaborators{
        center, loop, screen, phone, unlocker, sessionPassword, closePassword}};
    std::vector<Check> checks;
    std::vector<const void*> senders;
    Subscription heard =
        center.subscribe(notification::authCheckCompleted, [this](const Notification& n) {
            auto reason = n.payload.stringValue(payload::reason);
            checks.push_back({n.payload.boolValue(payload::authenticated).value_or(false),
                              reason ? std::optional<std::string>(*reason) : std::nullopt});
            senders.push_back(n.sender);
        });
};

// --- A near phone ----------------------------------------------------------

struct Step {
    enum class Kind { proximity, notAState, wait, ownerUnlocks } kind;
    ProximityState state = ProximityState::unknown;
    double seconds = 0;
};

Step phoneIs(ProximityState state) {
    return {Step::Kind::proximity, state};
}
Step near() {
    return phoneIs(ProximityState::near);
}
Step wait(double s) {
    return {Step::Kind::wait, {}, s};
}

struct Scenario {
    const char* name;
    Desk desk;
    std::vector<Step> steps;
    int verifications;
    std::vector<Check> checks;
    int sessionRequests;
    std::size_t strokes;
    // The phone's answer (authenticated unless a reason is given) and delay.
    std::optional<std::string> phoneFails = std::nullopt;
    double phoneAnswersAfter = 1.0;
    bool started = true;
};

class AutoUnlockProximityTest : public AutoUnlockFixture,
                                public ::testing::TestWithParam<Scenario> {};

TEST_P(AutoUnlockProximityTest, ANearPhoneIsCheckedAndUnlocksOnlyWhenItShould) {
    const Scenario& s = GetParam();
    setUp(s.desk);
    phone.authenticates = !s.phoneFails;
    phone.reason = s.phoneFails;
    phone.answersAfterSeconds = s.phoneAnswersAfter;
    if (s.started) controller.start("pro");
    for (const Step& step : s.steps) {
        switch (step.kind) {
            case Step::Kind::proximity:
                proximity(step.state);
                break;
            case Step::Kind::notAState:
                proximity(std::nullopt);
                break;
            case Step::Kind::wait:
                loop.advanceSeconds(step.seconds);
                break;
            case Step::Kind::ownerUnlocks:
                screen.userUnlocks();
                break;
        }
    }
    loop.advanceSeconds(30);  // every answer in
    EXPECT_EQ(phone.asked, s.verifications);
    EXPECT_EQ(checks, s.checks);
    EXPECT_EQ(screen.unlockRequests, s.sessionRequests);
    EXPECT_EQ(keyboard.delivered.size(), s.strokes);
    EXPECT_FALSE(controller.isChecking());
}

const Check kPassed{true, std::nullopt};
const Check kSpoofed{false, "el código no coincide"};

Desk unlocked() {
    return {.locked = false};
}
Desk onlyTyping() {
    return {.sessionReachable = false};
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, AutoUnlockProximityTest,
    ::testing::Values(
        Scenario{"nearWhileUnlocked", unlocked(), {near()}, 0, {}, 0, 0},
        Scenario{"nearWhileLockedUnlocksThroughTheSession", {}, {near()}, 1, {kPassed}, 1, 0},
        Scenario{
            "nearWhileLockedTypesWhenOnlyTypingIsLeft", onlyTyping(), {near()}, 1, {kPassed}, 0, 8},
        Scenario{"otherStatesDoNothing",
                 {},
                 {phoneIs(ProximityState::away),
                  phoneIs(ProximityState::lost),
                  phoneIs(ProximityState::inBetween),
                  phoneIs(ProximityState::unknown),
                  {Step::Kind::notAState}},
                 0,
                 {},
                 0,
                 0},
        Scenario{"notStarted", {}, {near()}, 0, {}, 0, 0, std::nullopt, 1.0, false},
        // The phone fails so that the screen stays locked for the later ones.
        Scenario{"twoNear3sApartOneCheckAThirdAfter10sAnother",
                 {},
                 {near(), wait(3), near(), wait(8), near()},
                 2,
                 {kSpoofed, kSpoofed},
                 0,
                 0,
                 kSpoofed.reason},
        Scenario{"exactly10sPasses",
                 {},
                 {near(), wait(10), near()},
                 2,
                 {kSpoofed, kSpoofed},
                 0,
                 0,
                 kSpoofed.reason},
        Scenario{"justUnder10sDoesNot",
                 {},
                 {near(), wait(9.999), near()},
                 1,
                 {kSpoofed},
                 0,
                 0,
                 kSpoofed.reason},
        Scenario{"stillCheckingAfter10s",
                 {},
                 {near(), wait(11), near()},
                 1,
                 {kSpoofed},
                 0,
                 0,
                 kSpoofed.reason,
                 15.0},
        // The second arrives while the screen and the keychain are still
        // being asked about the first.
        Scenario{"twoNearAtOnceOneCheck", onlyTyping(), {near(), near()}, 1, {kPassed}, 0, 8},
        Scenario{"noUnlockPathNoCheckNoNotification",
                 {.sessionReachable = false, .sessionPassword = std::nullopt},
                 {near()},
                 0,
                 {},
                 0,
                 0},
        Scenario{"passwordButNothingCanTypeNoCheck",
                 {.sessionReachable = false, .keyboardCanType = false},
                 {near()},
                 0,
                 {},
                 0,
                 0},
        Scenario{"sessionPathNeedsNoPassword",
                 {.sessionPassword = std::nullopt},
                 {near()},
                 1,
                 {kPassed},
                 1,
                 0},
        Scenario{"ownerUnlockedByHandMeanwhileNothingTyped",
                 onlyTyping(),
                 {near(), wait(0.5), {Step::Kind::ownerUnlocks}},
                 1,
                 {kPassed},
                 0,
                 0},
        Scenario{"spoofedPhoneNeverUnlocks",
                 onlyTyping(),
                 {near()},
                 1,
                 {kSpoofed},
                 0,
                 0,
                 kSpoofed.reason}),
    [](const auto& info) { return std::string(info.param.name); });

class AutoUnlockCaseTest : public AutoUnlockFixture, public ::testing::Test {};

TEST_F(AutoUnlockCaseTest, TheOutcomeIsPostedByTheControllerWithoutAReasonOnSuccess) {
    setUp({});
    controller.start("pro");
    controller.start("other");  // keeps the type, adds no second listener
    proximity(ProximityState::near);
    loop.advanceSeconds(5);
    EXPECT_EQ(controller.targetType(), "other");
    EXPECT_EQ(phone.asked, 1);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], &controller);
    EXPECT_EQ(checks, std::vector<Check>{kPassed});
    EXPECT_FALSE(screen.locked);
}

// The keyboard went away while the phone was being asked: nothing here can
// act any more, and the log says so in its fixed words.
TEST_F(AutoUnlockCaseTest, NoWayLeftToUnlockAfterTheCheckIsLoggedAndNothingHappens) {
    setUp(onlyTyping());
    controller.start("pro");
    testing::LogCapture log;
    proximity(ProximityState::near);
    loop.advanceSeconds(0.5);
    ASSERT_EQ(phone.asked, 1);
    keyboard.available = false;
    loop.advanceSeconds(5);
    EXPECT_EQ(checks, std::vector<Check>{kPassed});
    EXPECT_EQ(keyboard.requests, 0);
    EXPECT_TRUE(screen.locked);
    std::size_t lines = 0;
    for (const auto& line : log.lines()) lines += line == kNoWayLine;
    EXPECT_EQ(lines, 1u);
}

// --- A remote unlock -------------------------------------------------------

struct Remote {
    const char* name;
    Desk desk;
    std::optional<std::string> confirmation;
    bool requireConfirmation;
    bool success;
    std::optional<std::string> reason;
    bool unlocked;
    bool keychainLocked = false;
};

class AutoUnlockRemoteTest : public AutoUnlockFixture, public ::testing::TestWithParam<Remote> {};

TEST_P(AutoUnlockRemoteTest, ReasonsInTheirOrder) {
    const Remote& r = GetParam();
    setUp(r.desk);
    keychain.locked = r.keychainLocked;
    std::optional<std::pair<bool, std::optional<std::string>>> result;
    controller.performRemoteUnlock(
        r.confirmation ? std::optional<SecretText>(SecretText(*r.confirmation)) : std::nullopt,
        r.requireConfirmation, [&](bool success, std::optional<std::string> reason) {
            EXPECT_FALSE(result) << "answered twice";
            result.emplace(success, std::move(reason));
        });
    loop.advanceSeconds(5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, r.success);
    EXPECT_EQ(result->second, r.reason);
    EXPECT_EQ(!screen.locked, r.unlocked);
    EXPECT_EQ(phone.asked, 0) << "a remote unlock never asks the phone";
}

Desk withClose(std::optional<std::string> close, Desk desk = {}) {
    desk.closePassword = std::move(close);
    return desk;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AutoUnlockRemoteTest,
    ::testing::Values(
        Remote{"notLocked", withClose("cierre", unlocked()), "cierre", true, false, "not_locked",
               true},
        Remote{"noSavedPasswordWhenOnlyTypingIsLeft",
               withClose("cierre", {.sessionReachable = false, .sessionPassword = std::nullopt}),
               "cierre", true, false, "no_saved_password", false},
        Remote{"sessionPathNeedsNoSavedPassword",
               withClose("cierre", {.sessionPassword = std::nullopt}), "cierre", true, true,
               std::nullopt, true},
        Remote{"confirmationNotDemandedIgnoresAWrongOne", withClose("cierre"), "otra", false, true,
               std::nullopt, true},
        Remote{"confirmationNotDemandedAndNoClosePassword",
               {},
               std::nullopt,
               false,
               true,
               std::nullopt,
               true},
        Remote{"demandedButNoClosePassword",
               {},
               "cierre",
               true,
               false,
               "confirmation_required_but_not_configured",
               false},
        // The session path needs no saved password: the close one is the
        // only read, and a locked store reads as none.
        Remote{"demandedAndTheKeychainIsLocked", withClose("cierre"), "cierre", true, false,
               "confirmation_required_but_not_configured", false, true},
        Remote{"demandedAndAbsent", withClose("cierre"), std::nullopt, true, false,
               "wrong_confirmation_password", false},
        Remote{"demandedAndEmpty", withClose("cierre"), "", true, false,
               "wrong_confirmation_password", false},
        Remote{"demandedAndDifferent", withClose("cierre"), "Cierre", true, false,
               "wrong_confirmation_password", false},
        Remote{"demandedAndOnlyAPrefix", withClose("cierre"), "cierr", true, false,
               "wrong_confirmation_password", false},
        Remote{"demandedAndRight", withClose("cierre"), "cierre", true, true, std::nullopt, true},
        // The empty close password is a password: it is configured, but an
        // empty confirmation never confirms.
        Remote{"emptyClosePasswordAndEmptyConfirmation", withClose(""), "", true, false,
               "wrong_confirmation_password", false},
        Remote{"rightAndTypedWhenOnlyTypingIsLeft", withClose("cierre", onlyTyping()), "cierre",
               true, true, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoUnlockCaseTest, ARemoteUnlockTypesTheSavedPasswordNotTheConfirmation) {
    setUp(withClose("cierre", onlyTyping()));
    std::optional<bool> success;
    controller.performRemoteUnlock(SecretText("cierre"), true,
                                   [&](bool ok, std::optional<std::string>) { success = ok; });
    loop.advanceSeconds(5);
    EXPECT_EQ(success, true);
    ASSERT_EQ(keyboard.delivered.size(), 8u);
    EXPECT_EQ(keyboard.delivered[0].text.reveal(), "a");
}

// Nothing here can unlock, yet the request is carried out as far as it
// goes: the answer is success and the log tells why nothing happened.
TEST_F(AutoUnlockCaseTest, ARemoteUnlockWithNoWayToActLogsItAndStillAnswers) {
    setUp({.sessionReachable = false, .keyboardCanType = false});
    testing::LogCapture log;
    std::optional<std::pair<bool, std::optional<std::string>>> result;
    controller.performRemoteUnlock(std::nullopt, false, [&](bool ok, std::optional<std::string> r) {
        result.emplace(ok, std::move(r));
    });
    loop.advanceSeconds(5);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::make_pair(true, std::optional<std::string>()));
    EXPECT_TRUE(log.contains(kNoWayLine));
    EXPECT_EQ(keyboard.requests, 0);
}

// --- The session password item --------------------------------------------

TEST_F(AutoUnlockCaseTest, SavingTwiceLeavesOneItemWithTheSecondPassword) {
    std::vector<bool> done;
    const auto record = [&](bool ok) { done.push_back(ok); };
    controller.saveSessionPassword(SecretText("primera"), record);
    controller.saveSessionPassword(SecretText(""), record);
    std::optional<SecretText> loaded;
    controller.loadSessionPassword([&](std::optional<SecretText> p) { loaded = std::move(p); });
    loop.runUntilIdle();
    EXPECT_EQ(done, (std::vector<bool>{true, true}));
    ASSERT_TRUE(loaded) << "the empty text is a password";
    EXPECT_EQ(loaded->reveal(), "");
    EXPECT_EQ(keychain.items.size(), 1u);

    controller.deleteSessionPassword(record);
    controller.deleteSessionPassword(record);  // nothing left to delete: still true
    controller.loadSessionPassword([&](std::optional<SecretText> p) { loaded = std::move(p); });
    loop.runUntilIdle();
    EXPECT_EQ(done, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(loaded);
}

TEST_F(AutoUnlockCaseTest, ASaveTheStoreRefusesReportsFalse) {
    keychain.locked = true;
    std::optional<bool> saved;
    controller.saveSessionPassword(SecretText("x"), [&](bool ok) { saved = ok; });
    loop.runUntilIdle();
    EXPECT_EQ(saved, false);
    EXPECT_TRUE(keychain.items.empty());
}

}  // namespace
}  // namespace corvane
