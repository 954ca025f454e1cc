#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LogindScreenSession.hpp"
#include "platform/linux/PrivateDesktop.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::addSession;
using testing::desktop;
using testing::kOurPid;
using testing::kOurUid;
using testing::lockerCalls;

// The logind backend on private buses with dbusmock's logind template and
// screensaver mocks, in real time (every wait is bounded). The system bus
// listens at a fixed place so that a test can end it and start it again.
class LogindScreenSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(desktop_.startBuses(systemAddress())); }
    void TearDown() override {
        session_.reset();
        desktop_.stopAll();
    }

    std::string systemAddress() const { return "unix:path=" + (folder_ / "system").string(); }

    LogindScreenSession& make(std::optional<std::string> sessionId = std::nullopt) {
        session_ = std::make_unique<LogindScreenSession>(
            systemBus_, sessionBus_, LogindSession::Facts{kOurPid, kOurUid, std::move(sessionId)});
        observation_ =
            session_->observeLockState([this](bool locked) { events_.push_back(locked); });
        return *session_;
    }
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return testing::runUntil(loop_, done, limit);
    }
    bool reachable() {
        return until([&] { return session_->lockServiceReachable(); });
    }
    bool eventsAre(const std::vector<bool>& expected) {
        return until([&] { return events_ == expected; });
    }
    std::optional<std::string> lock() {
        std::optional<std::optional<std::string>> outcome;
        session_->lock([&](std::optional<std::string> error) { outcome = std::move(error); });
        EXPECT_TRUE(until([&] { return outcome.has_value(); })) << "the lock never completed";
        return outcome.value_or("no completion");
    }
    std::optional<bool> queryLocked() {
        std::optional<std::optional<bool>> outcome;
        session_->queryLocked([&](std::optional<bool> locked) { outcome = locked; });
        EXPECT_TRUE(until([&] { return outcome.has_value(); })) << "the query never answered";
        return outcome.value_or(std::nullopt);
    }
    int linesWith(const std::string& fragment) const {
        int count = 0;
        for (const auto& line : log_.lines()) count += line.find(fragment) != std::string::npos;
        return count;
    }

    testing::LogCapture log_;
    testing::TempFolder folder_;
    testing::PrivateDesktop desktop_;
    VirtualRunLoop loop_;
    DBusWorker systemBus_{loop_, DBusWorker::Bus::system};
    DBusWorker sessionBus_{loop_, DBusWorker::Bus::session};
    std::unique_ptr<LogindScreenSession> session_;
    std::vector<bool> events_;
    Connection observation_;
};

// --- finding the session ----------------------------------------------------

struct Lookup {
    const char* name;
    bool knownByPid;                       // GetSessionByPID answers for our pid
    std::optional<std::string> sessionId;  // XDG_SESSION_ID
    bool displaySession;                   // c1 is the user's display session
};

void PrintTo(const Lookup& row, std::ostream* out) {
    *out << row.name;
}

class SessionLookupTest : public LogindScreenSessionTest,
                          public ::testing::WithParamInterface<Lookup> {};

// Whichever way the session is found, the requests and the signals are those
// of its real path: /session/auto answers calls but never signals.
TEST_P(SessionLookupTest, LocksAndHearsTheRealSessionPath) {
    const Lookup& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(desktop("session auto " + std::to_string(kOurUid)));
    ASSERT_TRUE(addSession("c1", row.knownByPid ? kOurPid : 1));
    if (row.displaySession) {
        ASSERT_TRUE(desktop("display " + std::to_string(kOurUid) + " c1"));
    }

    make(row.sessionId);
    ASSERT_TRUE(reachable());
    EXPECT_TRUE(log_.contains("/org/freedesktop/login1/session/c1"));
    EXPECT_EQ(lock(), std::nullopt);
    EXPECT_EQ(lockerCalls("c1", "Lock"), 1);
    EXPECT_EQ(lockerCalls("auto", "Lock"), 0);
    EXPECT_TRUE(eventsAre({true})) << "the locker's LockedHint was not heard";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SessionLookupTest,
    ::testing::Values(Lookup{"ByOurPidBeforeTheSessionId", true, "auto", false},
                      Lookup{"BySessionIdWhenThePidIsUnknown", false, "c1", false},
                      Lookup{"ByTheUsersDisplaySession", false, std::nullopt, true},
                      Lookup{"PastAnAliasSessionId", false, "auto", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- without logind or without our session ---------------------------------

struct Unavailable {
    const char* name;
    bool logindRuns;
    const char* said;  // in the one log line and in every error
};

void PrintTo(const Unavailable& row, std::ostream* out) {
    *out << row.name;
}

class UnavailableTest : public LogindScreenSessionTest,
                        public ::testing::WithParamInterface<Unavailable> {};

TEST_P(UnavailableTest, NotReachableEveryRequestFailsAndOneLineIsLogged) {
    const Unavailable& row = GetParam();
    if (row.logindRuns) {
        ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
        ASSERT_TRUE(addSession("c9", 1));  // someone else's
    }
    make();
    ASSERT_TRUE(until([&] { return linesWith(row.said) > 0; }));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto error = lock();
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(row.said), std::string::npos) << *error;
        EXPECT_EQ(queryLocked(), std::nullopt);
    }
    EXPECT_FALSE(session_->lockServiceReachable());
    EXPECT_EQ(linesWith(row.said), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnavailableTest,
                         ::testing::Values(Unavailable{"NoLogind", false, "logind no está"},
                                           Unavailable{"NoSessionOfThisProcess", true,
                                                       "logind no conoce"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogindScreenSessionTest, LogindAppearingLaterIsPickedUp) {
    make();
    ASSERT_TRUE(until([&] { return log_.contains("logind no está"); }));
    EXPECT_FALSE(session_->lockServiceReachable());

    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1"));
    ASSERT_TRUE(reachable());
    EXPECT_EQ(lock(), std::nullopt);
    EXPECT_EQ(lockerCalls("c1", "Lock"), 1);
}

// A session logind announces nothing about (the user's display session set
// later) is found by the next request, which makes the service reachable.
TEST_F(LogindScreenSessionTest, ASessionFoundByARequestMakesTheServiceReachable) {
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1", 1));
    make();
    ASSERT_TRUE(until([&] { return log_.contains("logind no conoce"); }));
    EXPECT_FALSE(session_->lockServiceReachable());

    ASSERT_TRUE(desktop("display " + std::to_string(kOurUid) + " c1"));
    EXPECT_EQ(lock(), std::nullopt);
    EXPECT_EQ(lockerCalls("c1", "Lock"), 1);
    EXPECT_TRUE(reachable());
}

// --- the screensaver as the only source --------------------------------------

struct Saver {
    const char* name;
    const char* bus;  // the name the screensaver owns, and its interface
    const char* path;
};

void PrintTo(const Saver& row, std::ostream* out) {
    *out << row.name;
}

class ScreenSaverTest : public LogindScreenSessionTest,
                        public ::testing::WithParamInterface<Saver> {};

// Where the desktop leaves LockedHint alone, ActiveChanged alone drives the
// events and answers the query.
TEST_P(ScreenSaverTest, ActiveChangedAloneDrivesTheEvents) {
    const Saver& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1"));
    if (std::string(row.bus) == testing::PrivateDesktop::kGnomeScreenSaver) {
        ASSERT_NO_FATAL_FAILURE(desktop_.startGnomeScreenSaver());
    } else {
        ASSERT_NO_FATAL_FAILURE(desktop_.startFreedesktopScreenSaver(row.path));
    }
    const std::string saver = std::string("saver ") + row.bus + " " + row.path;

    make();
    ASSERT_TRUE(reachable());
    EXPECT_EQ(queryLocked(), false);
    ASSERT_TRUE(desktop(saver + " true"));
    EXPECT_TRUE(eventsAre({true}));
    EXPECT_EQ(queryLocked(), true);
    ASSERT_TRUE(desktop(saver + " false"));
    EXPECT_TRUE(eventsAre({true, false}));
    EXPECT_EQ(queryLocked(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, ScreenSaverTest,
    ::testing::Values(Saver{"Gnome", testing::PrivateDesktop::kGnomeScreenSaver,
                            "/org/gnome/ScreenSaver"},
                      Saver{"Freedesktop", testing::PrivateDesktop::kFreedesktopScreenSaver,
                            "/org/freedesktop/ScreenSaver"},
                      Saver{"FreedesktopAtTheShortPath",
                            testing::PrivateDesktop::kFreedesktopScreenSaver, "/ScreenSaver"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- signals only logind or a screensaver may send ---------------------------

struct Forgery {
    const char* name;
    // desktop_peer.py arguments naming the source, for its real change
    // ("SOURCE true|false") and its forgery ("forge SOURCE PID")
    const char* source;
};

void PrintTo(const Forgery& row, std::ostream* out) {
    *out << row.name;
}

class ForgedSignalTest : public LogindScreenSessionTest,
                         public ::testing::WithParamInterface<Forgery> {};

// Any process on the bus may send a signal straight to our connection,
// whatever sender the match rule names; believed, a forged "unlocked" would
// have a locked screen taken for an unlocked one.
TEST_P(ForgedSignalTest, SentStraightToUsChangeNothing) {
    const std::string source = GetParam().source;
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1"));
    ASSERT_NO_FATAL_FAILURE(desktop_.startGnomeScreenSaver());
    make();
    ASSERT_TRUE(reachable());
    ASSERT_TRUE(desktop(source + " true"));
    ASSERT_TRUE(eventsAre({true}));

    ASSERT_TRUE(desktop("forge " + source + " " + std::to_string(::getpid())))
        << "no connection of this process to send to";
    // The real source, after the forgery: saying "locked" again changes
    // nothing unless the forgery was believed.
    ASSERT_TRUE(desktop(source + " true"));
    ASSERT_TRUE(desktop(source + " false"));
    // Answered after every signal above was handled.
    EXPECT_EQ(queryLocked(), false);
    EXPECT_EQ(events_, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ForgedSignalTest,
    ::testing::Values(Forgery{"LogindLockedHint", "hint c1"},
                      Forgery{"GnomeActiveChanged",
                              "saver org.gnome.ScreenSaver /org/gnome/ScreenSaver"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- buses that go and come back ---------------------------------------------

// The screen locked while the system bus was gone: that is read when the bus
// is back, not reported, and the next change is.
TEST_F(LogindScreenSessionTest, AfterTheSystemBusReturnsTheStateIsReadAgainSilently) {
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1"));
    make();
    ASSERT_TRUE(reachable());

    desktop_.stopSystemBus();
    ASSERT_TRUE(until([&] { return !session_->lockServiceReachable(); }));
    // The line comes from the bus worker's own report of the loss, which may
    // reach the log a moment after the backend has stopped counting on logind.
    EXPECT_TRUE(
        until([&] { return log_.contains("se perdió la conexión con el bus del sistema"); }));

    ::unlink((folder_ / "system").c_str());
    ASSERT_NO_FATAL_FAILURE(desktop_.startSystemBus(systemAddress()));
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1", kOurPid, " locked"));
    ASSERT_TRUE(until([&] { return session_->lockServiceReachable(); }, 10s));
    EXPECT_EQ(queryLocked(), true);
    testing::runFor(loop_, 300ms);
    EXPECT_TRUE(events_.empty());

    ASSERT_TRUE(desktop("hint c1 false"));
    EXPECT_TRUE(eventsAre({false}));
}

// Without a session bus logind alone answers: one line says so, and locking
// and its events work as before.
TEST_F(LogindScreenSessionTest, WithoutASessionBusLogindAloneAnswers) {
    desktop_.sessionBus.set("unix:path=" + (folder_ / "no-session-bus").string());
    ASSERT_NO_FATAL_FAILURE(desktop_.startLogind());
    ASSERT_TRUE(addSession("c1"));
    make();
    ASSERT_TRUE(reachable());
    EXPECT_EQ(lock(), std::nullopt);
    EXPECT_TRUE(eventsAre({true}));
    EXPECT_EQ(queryLocked(), true);
    testing::runFor(loop_, 1500ms);  // past the worker's next look for the bus
    EXPECT_EQ(linesWith("sin bus de sesión"), 1);
}

}  // namespace
}  // namespace corvane
