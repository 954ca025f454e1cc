#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/GeneratedPassword.hpp"
#include "testing/LogCapture.hpp"
#include "testing/SimUnlockDesk.hpp"

namespace corvane {
namespace {

using Outcome = ScreenUnlocker::Outcome;

// The desktop an attempt meets; the screen is locked to begin with.
struct Desk {
    bool sessionReachable = true;
    bool sessionUnlocks = true;
    std::optional<std::string> sessionRefuses;
    // The screen goes unlocked this many seconds in without any event, as a
    // locker that says nothing does.
    std::optional<double> silentlyUnlockedAt;
    bool keyboardCanType = true;
    std::optional<std::string> savedPassword = std::string("abc");
    bool lockStateKnown = true;
    // The owner unlocks by hand just as the attempt starts.
    bool ownerUnlocksMeanwhile = false;
};

struct Row {
    const char* name;
    Desk desk;
    Outcome outcome;
    double finishedAtSeconds;
    std::size_t strokes;
    int sessionRequests;
};

class ScreenUnlockerFixture : protected testing::SimUnlockDesk {
  protected:
    ScreenUnlockerFixture() { screen.locked = true; }

    void setUp(const Desk& desk) {
        screen.reachable = desk.sessionReachable;
        screen.unlocksOnRequest = desk.sessionUnlocks;
        screen.nextUnlockError = desk.sessionRefuses;
        screen.lockStateKnown = desk.lockStateKnown;
        keyboard.available = desk.keyboardCanType;
        if (desk.savedPassword) keep(Keychain::sessionPasswordService, *desk.savedPassword);
    }

    // Runs one attempt to its end; the outcome and the virtual time it took.
    std::optional<Outcome> attempt(const Desk& desk = {}) {
        const MonoTime start = loop.now();
        std::optional<Outcome> outcome;
        // The owner's unlock lands after the caller decided to unlock and
        // before anything answers the attempt.
        if (desk.ownerUnlocksMeanwhile) screen.userUnlocks();
        unlocker.unlockNow([&](Outcome o) {
            outcome = o;
            took = toSeconds(loop.now() - start);
        });
        Timer silent;
        if (desk.silentlyUnlockedAt) {
            silent =
                loop.schedule(seconds(*desk.silentlyUnlockedAt), [this] { screen.locked = false; });
        }
        loop.advanceSeconds(10);
        return outcome;
    }

    double took = -1;
};

class ScreenUnlockerTest : public ScreenUnlockerFixture, public ::testing::TestWithParam<Row> {};

TEST_P(ScreenUnlockerTest, SessionFirstThenTypingOnlyOnAStillLockedScreen) {
    const Row& row = GetParam();
    setUp(row.desk);
    EXPECT_EQ(attempt(row.desk), row.outcome);
    EXPECT_DOUBLE_EQ(took, row.finishedAtSeconds);
    EXPECT_EQ(keyboard.delivered.size(), row.strokes);
    EXPECT_EQ(screen.unlockRequests, row.sessionRequests);
    EXPECT_FALSE(unlocker.isUnlocking());
}

Desk desk(void (*change)(Desk&)) {
    Desk d;
    change(d);
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, ScreenUnlockerTest,
    ::testing::Values(Row{"sessionUnlocksNothingTyped", {}, Outcome::unlockedBySession, 0, 0, 1},
                      Row{"sessionUnlocksWithoutAPasswordSaved",
                          desk([](Desk& d) { d.savedPassword.reset(); }),
                          Outcome::unlockedBySession, 0, 0, 1},
                      Row{"lockerSilentButUnlockedByTheDeadline", desk([](Desk& d) {
                              d.sessionUnlocks = false;
                              d.silentlyUnlockedAt = 1.0;
                          }),
                          Outcome::unlockedBySession, 2, 0, 1},
                      Row{"sessionNotConfirmedIn2sTypes",
                          desk([](Desk& d) { d.sessionUnlocks = false; }), Outcome::typed, 2, 8, 1},
                      Row{"sessionRefusesTypesAtOnce",
                          desk([](Desk& d) { d.sessionRefuses = "el bloqueador no lo admite"; }),
                          Outcome::typed, 0, 8, 1},
                      Row{"sessionUnreachableTypes",
                          desk([](Desk& d) { d.sessionReachable = false; }), Outcome::typed, 0, 8,
                          0},
                      Row{"ownerUnlockedBeforeTheFirstKey", desk([](Desk& d) {
                              d.sessionReachable = false;
                              d.ownerUnlocksMeanwhile = true;
                          }),
                          Outcome::noLongerLocked, 0, 0, 0},
                      Row{"lockStateUnknownTypesNothing", desk([](Desk& d) {
                              d.sessionReachable = false;
                              d.lockStateKnown = false;
                          }),
                          Outcome::noLongerLocked, 0, 0, 0},
                      Row{"noPasswordSaved", desk([](Desk& d) {
                              d.sessionUnlocks = false;
                              d.savedPassword.reset();
                          }),
                          Outcome::noPassword, 2, 0, 1},
                      Row{"nothingCanType", desk([](Desk& d) {
                              d.sessionReachable = false;
                              d.keyboardCanType = false;
                          }),
                          Outcome::cannotType, 0, 0, 0},
                      Row{"emptyPasswordIsJustReturn", desk([](Desk& d) {
                              d.sessionReachable = false;
                              d.savedPassword = "";
                          }),
                          Outcome::typed, 0, 2, 0},
                      Row{"emojiTypedWhole", desk([](Desk& d) {
                              d.sessionReachable = false;
                              d.savedPassword = "a😀";
                          }),
                          Outcome::typed, 0, 6, 0},
                      Row{"invalidUtf8TypesNothing", desk([](Desk& d) {
                              d.sessionReachable = false;
                              d.savedPassword = "ab\xE2\x82";
                          }),
                          Outcome::unreadablePassword, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ScreenUnlockerCaseTest : public ScreenUnlockerFixture, public ::testing::Test {};

TEST_F(ScreenUnlockerCaseTest, StrokesCarryEachCharacterInOrderThenReturn) {
    setUp({.sessionReachable = false});
    ASSERT_EQ(attempt(), Outcome::typed);
    std::vector<std::string> seen;
    for (const auto& s : keyboard.delivered) {
        seen.push_back(std::string(s.down ? "v" : "^") +
                       (s.key == KeyStroke::Key::returnKey ? "⏎" : std::string(s.text.reveal())));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"va", "^a", "vb", "^b", "vc", "^c", "v⏎", "^⏎"}));
}

TEST_F(ScreenUnlockerCaseTest, ALayoutThatCannotProduceACharacterGetsNothing) {
    setUp({.sessionReachable = false});
    keyboard.unproducible = {"b"};
    testing::LogCapture log;
    EXPECT_EQ(attempt(), Outcome::typingFailed);
    EXPECT_TRUE(keyboard.delivered.empty());
    EXPECT_TRUE(log.contains("no existe en la distribución de teclado"));
}

TEST_F(ScreenUnlockerCaseTest, ASecondRequestWhileOneRunsIsTurnedAway) {
    setUp({.sessionUnlocks = false});
    std::vector<Outcome> outcomes;
    unlocker.unlockNow([&](Outcome o) { outcomes.push_back(o); });
    loop.advanceSeconds(1);
    unlocker.unlockNow([&](Outcome o) { outcomes.push_back(o); });
    loop.advanceSeconds(10);
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::busy, Outcome::typed}));
    EXPECT_EQ(screen.unlockRequests, 1);
    EXPECT_EQ(keyboard.delivered.size(), 8u);
    // Once it is over, the next one runs.
    screen.unlocksOnRequest = true;
    EXPECT_EQ(attempt(), Outcome::unlockedBySession);
}

// The log tells the way taken and the number of key events, never the
// password.
TEST_F(ScreenUnlockerCaseTest, TheLogCountsKeyEventsAndNeverShowsThePassword) {
    const SecretText password = testing::generatedPassword();
    setUp({.sessionUnlocks = false, .savedPassword = std::string(password.reveal())});
    testing::LogCapture log;
    unlocker.logPaths();
    ASSERT_EQ(attempt(), Outcome::typed);
    EXPECT_TRUE(log.contains("teclado simulado"));
    EXPECT_TRUE(log.contains("no se ha desbloqueado en 2 s"));
    EXPECT_TRUE(log.contains("contraseña escrita con teclado simulado -- 26 eventos de teclado"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(password.reveal()), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace corvane
