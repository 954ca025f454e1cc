#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RecordingCountdownView.hpp"
#include "TrustedNetworkFixture.hpp"
#include "events/NotificationNames.hpp"
#include "lock/AutoLockController.hpp"
#include "lock/AutoLockSettings.hpp"
#include "lock/LockCountdownHUDController.hpp"
#include "lock/SessionLockObserver.hpp"
#include "platform/sim/SimCameraActivity.hpp"
#include "platform/sim/SimRunningApplications.hpp"
#include "platform/sim/SimScreenSession.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using testing::RecordingCountdownView;

// The desktop as a sequence finds it.
struct Desk {
    bool supervision = true;
    bool onTrustedNetwork = false;
    bool pauseDuringCalls = true;
    std::vector<std::string> running = {"org.gnome.Nautilus"};
    bool cameraInUse = false;
    double lockDelaySeconds = 4.0;
    // A locker that accepts requests but never locks, so that repeated
    // attempts meet the rate limit and not the locked screen.
    bool lockerIgnoresRequests = false;
};

struct Step {
    enum class Kind { proximity, notAState, wait, lockNow, userLocks, locksSoFar } kind;
    ProximityState state = ProximityState::unknown;
    double seconds = 0;
    int locks = 0;
};

Step phone(ProximityState state) {
    return {Step::Kind::proximity, state};
}
// A proximity notification whose state entry is not a proximity state.
Step notAState() {
    return {Step::Kind::notAState};
}
// Runs the loop for this long (0: only what is due now).
Step wait(double seconds) {
    return {Step::Kind::wait, {}, seconds};
}
Step lockNow() {
    return {Step::Kind::lockNow};
}
Step userLocks() {
    return {Step::Kind::userLocks};
}
Step locksSoFar(int locks) {
    return {Step::Kind::locksSoFar, {}, 0, locks};
}

constexpr auto near = ProximityState::near;
constexpr auto away = ProximityState::away;
constexpr auto lost = ProximityState::lost;
constexpr auto inBetween = ProximityState::inBetween;
constexpr auto unknown = ProximityState::unknown;

struct Sequence {
    const char* name;
    Desk desk;
    std::vector<Step> steps;
    int locks;                           // lock requests to the screen session
    std::vector<std::string> countdown;  // the panel, as RecordingCountdownView sees it
    int applicationLists;                // times the running applications were read
    int cameraQueries;
};

void PrintTo(const Sequence& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<std::string> kFullCountdown = {"4", "3", "2", "1", "hidden"};

// Armed, then cancelled by `event` 1.5 s into the countdown: no lock.
Sequence cancelledBy(const char* name, Step event) {
    return {
        name, {}, {phone(near), phone(away), wait(1.5), event, wait(10)}, 0, {"4", "3", "hidden"},
        1,    0};
}

// The controller with every collaborator it has in the application, on
// simulated backends and virtual time.
class AutoLockFixture : public ::testing::Test {
  protected:
    void prepare(const Desk& desk) {
        supervision = desk.supervision;
        net.settings.replaceTrustedSSIDs({"Home"});
        net.wifi.join(desk.onTrustedNetwork ? "Home" : "Café");
        settings.setPauseDuringCallsEnabled(desk.pauseDuringCalls);
        settings.setLockDelaySeconds(desk.lockDelaySeconds);
        applications.running = desk.running;
        camera.inUse = desk.cameraInUse;
        screen.locksOnRequest = !desk.lockerIgnoresRequests;
        observer.start();
        controller.start();
        controller.start();  // a second start adds no second listener
        loop.runUntilIdle();
    }

    void run(const Step& step) {
        switch (step.kind) {
            case Step::Kind::proximity:
                center.post(notification::proximityChanged, nullptr,
                            NotificationPayload().set(payload::state, step.state));
                break;
            case Step::Kind::notAState:
                center.post(notification::proximityChanged, nullptr,
                            NotificationPayload().set(payload::state, std::string("away")));
                break;
            case Step::Kind::wait:
                loop.advanceSeconds(step.seconds);
                break;
            case Step::Kind::lockNow:
                controller.lockNow();
                break;
            case Step::Kind::userLocks:
                screen.userLocks();
                break;
            case Step::Kind::locksSoFar:
                EXPECT_EQ(screen.lockRequests, step.locks)
                    << "at " << toSeconds(loop.now() - start);
                break;
        }
    }

    testing::TrustedNetworkFixture net;
    VirtualRunLoop& loop = net.loop;
    MonoTime start = loop.now();
    NotificationCenter center;
    SimScreenSession screen{loop};
    SimRunningApplications applications{loop};
    SimCameraActivity camera{loop};
    AutoLockSettings settings{net.defaults};
    RecordingCountdownView view;
    LockCountdownHUDController countdown{loop, loop, view};
    SessionLockObserver observer{screen, [](std::string_view) {}};
    bool supervision = true;
    AutoLockController controller{{center, loop, loop, screen, applications, camera, settings,
                                   countdown, observer, net.settings,
                                   [this] { return supervision; }}};
};

class AutoLockControllerTest : public AutoLockFixture,
                               public ::testing::WithParamInterface<Sequence> {};

TEST_P(AutoLockControllerTest, FollowsThePhone) {
    const Sequence& sequence = GetParam();
    prepare(sequence.desk);
    for (const Step& step : sequence.steps) run(step);
    EXPECT_EQ(screen.lockRequests, sequence.locks);
    EXPECT_EQ(view.calls, sequence.countdown);
    EXPECT_EQ(applications.listRequests, sequence.applicationLists);
    EXPECT_EQ(camera.queries, sequence.cameraQueries);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, AutoLockControllerTest,
    ::testing::Values(
        Sequence{"neverNear", {}, {phone(away), wait(10), phone(lost), wait(10)}, 0, {}, 0, 0},
        Sequence{"awayLocksAfterTheDelay",
                 {},
                 {phone(near), phone(away), wait(3.99), locksSoFar(0), wait(0.01), locksSoFar(1),
                  wait(10)},
                 1,
                 kFullCountdown,
                 1,
                 0},
        Sequence{
            "lostLocksLikeAway", {}, {phone(near), phone(lost), wait(10)}, 1, kFullCountdown, 1, 0},
        Sequence{"awayTwiceLocksOnceAtTheFirstDeadline",
                 {},
                 {phone(near), phone(away), wait(1), phone(away), wait(2.99), locksSoFar(0),
                  wait(0.01), locksSoFar(1), phone(away), wait(10)},
                 1,
                 kFullCountdown,
                 1,
                 0},
        cancelledBy("inBetweenCancels", phone(inBetween)), cancelledBy("nearCancels", phone(near)),
        cancelledBy("unknownCancels", phone(unknown)),
        Sequence{"aStateOfAnotherTypeChangesNothing",
                 {},
                 {phone(near), phone(away), wait(1.5), notAState(), wait(10)},
                 1,
                 kFullCountdown,
                 1,
                 0},
        Sequence{"screenAlreadyLockedArmsNothing",
                 {},
                 {phone(near), userLocks(), wait(0), phone(away), wait(10)},
                 0,
                 {},
                 0,
                 0},
        Sequence{"awayWhileLockedCancelsTheArmedLock",
                 {},
                 {phone(near), phone(away), wait(1.5), userLocks(), wait(0), phone(away), wait(10)},
                 0,
                 {"4", "3", "hidden"},
                 1,
                 0},
        Sequence{"lockedDuringTheCountdownIsNotLockedAgain",
                 {},
                 {phone(near), phone(away), wait(1.5), userLocks(), wait(10)},
                 0,
                 kFullCountdown,
                 1,
                 0},
        Sequence{"supervisionOffArmsNothing",
                 {.supervision = false},
                 {phone(near), phone(away), wait(10)},
                 0,
                 {},
                 0,
                 0},
        Sequence{"trustedNetworkArmsNothing",
                 {.onTrustedNetwork = true},
                 {phone(near), phone(away), wait(10)},
                 0,
                 {},
                 0,
                 0},
        Sequence{"callApplicationWithCameraArmsNothing",
                 {.running = {"org.gnome.Nautilus", "us.zoom.Zoom"}, .cameraInUse = true},
                 {phone(near), phone(away), wait(10)},
                 0,
                 {},
                 1,
                 1},
        Sequence{"callApplicationAloneArms",
                 {.running = {"firefox-esr"}},
                 {phone(near), phone(away), wait(10)},
                 1,
                 kFullCountdown,
                 1,
                 1},
        Sequence{"cameraAloneArmsAndTheCameraIsNeverAsked",
                 {.cameraInUse = true},
                 {phone(near), phone(away), wait(10)},
                 1,
                 kFullCountdown,
                 1,
                 0},
        Sequence{"pauseOffAsksNeither",
                 {.pauseDuringCalls = false, .running = {"us.zoom.Zoom"}, .cameraInUse = true},
                 {phone(near), phone(away), wait(10)},
                 1,
                 kFullCountdown,
                 0,
                 0},
        Sequence{"eachAwayDuringACallChecksAgain",
                 {.running = {"com.slack.Slack"}, .cameraInUse = true},
                 {phone(near), phone(away), wait(1), phone(away), wait(10)},
                 0,
                 {},
                 2,
                 2},
        Sequence{"repeatedAwayWhileTheCallCheckRunsChecksOnce",
                 {},
                 {phone(near), phone(away), phone(away), phone(lost), wait(10)},
                 1,
                 kFullCountdown,
                 1,
                 0},
        Sequence{"anAnswerAfterACancelArmsNothing",
                 {},
                 {phone(near), phone(away), phone(near), wait(10)},
                 0,
                 {},
                 1,
                 0},
        Sequence{"anAwayAfterADroppedCheckChecksAgain",
                 {},
                 {phone(near), phone(away), phone(inBetween), phone(away), wait(10)},
                 1,
                 kFullCountdown,
                 2,
                 0},
        Sequence{"theDelayComesFromTheSettings",
                 {.lockDelaySeconds = 6},
                 {phone(near), phone(away), wait(5.99), locksSoFar(0), wait(0.01), locksSoFar(1)},
                 1,
                 {"6", "5", "4", "3", "2", "1", "hidden"},
                 1,
                 0},
        Sequence{"lockNowTwiceWithinFiveSecondsLocksOnce",
                 {.lockerIgnoresRequests = true},
                 {lockNow(), wait(4.99), lockNow(), wait(1)},
                 1,
                 {},
                 0,
                 0},
        Sequence{"lockNowExactlyFiveSecondsApartLocksTwice",
                 {.lockerIgnoresRequests = true},
                 {lockNow(), wait(5), lockNow(), wait(1)},
                 2,
                 {},
                 0,
                 0},
        Sequence{"aDroppedLockNowDoesNotPostponeTheNext",
                 {.lockerIgnoresRequests = true},
                 {lockNow(), wait(4), lockNow(), wait(1), lockNow(), wait(1)},
                 2,
                 {},
                 0,
                 0},
        Sequence{"lockNowOnALockedScreenDoesNothing",
                 {},
                 {userLocks(), wait(0), lockNow(), wait(1)},
                 0,
                 {},
                 0,
                 0},
        Sequence{"lockNowHidesTheCountdownAndTheArmedLockMeetsTheLimit",
                 {.lockerIgnoresRequests = true},
                 {phone(near), phone(away), wait(1.5), lockNow(), wait(10)},
                 1,
                 {"4", "3", "hidden"},
                 1,
                 0}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// What a lock attempt logs, by how the screen session answers. The request
// is made in every case.
struct LockOutcome {
    const char* name;
    bool reachable;
    std::optional<std::string> error;
    std::vector<std::string> lines;
};

void PrintTo(const LockOutcome& row, std::ostream* os) {
    *os << row.name;
}

class AutoLockControllerLockTest : public AutoLockFixture,
                                   public ::testing::WithParamInterface<LockOutcome> {};

TEST_P(AutoLockControllerLockTest, LogsTheAttemptAndItsOutcome) {
    const LockOutcome& outcome = GetParam();
    prepare({});
    screen.reachable = outcome.reachable;
    screen.nextLockError = outcome.error;
    testing::LogCapture log;
    controller.lockNow();
    loop.advanceSeconds(1);
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        if (line.starts_with("AutoLockController:")) lines.push_back(line);
    }
    EXPECT_EQ(lines, outcome.lines);
    EXPECT_EQ(screen.lockRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, AutoLockControllerLockTest,
    ::testing::Values(
        LockOutcome{"accepted",
                    true,
                    std::nullopt,
                    {"AutoLockController: System Events ya estaba corriendo = true",
                     "AutoLockController: bloqueo enviado correctamente"}},
        LockOutcome{"refused",
                    true,
                    "org.freedesktop.login1.NoSuchSession: no session",
                    {"AutoLockController: System Events ya estaba corriendo = true",
                     "AutoLockController: no se pudo bloquear -- revisa el permiso de "
                     "Automatización para System Events (org.freedesktop.login1.NoSuchSession: "
                     "no session)"}},
        LockOutcome{"serviceUnreachable",
                    false,
                    std::nullopt,
                    {"AutoLockController: System Events ya estaba corriendo = false",
                     "AutoLockController: no se encontró System Events.app en el sistema",
                     "AutoLockController: no se pudo bloquear -- revisa el permiso de "
                     "Automatización para System Events (servicio de sesión simulado no "
                     "disponible)"}}),
    [](const ::testing::TestParamInfo<LockOutcome>& info) { return std::string(info.param.name); });

TEST_F(AutoLockFixture, NothingIsArmedBeforeStart) {
    net.wifi.join("Café");
    center.post(notification::proximityChanged, nullptr,
                NotificationPayload().set(payload::state, near));
    center.post(notification::proximityChanged, nullptr,
                NotificationPayload().set(payload::state, away));
    loop.advanceSeconds(10);
    EXPECT_EQ(screen.lockRequests, 0);
    EXPECT_EQ(applications.listRequests, 0);
    EXPECT_TRUE(view.calls.empty());
}

}  // namespace
}  // namespace corvane
