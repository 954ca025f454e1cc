#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScreenSessionContract.hpp"
#include "platform/linux/LogindScreenSession.hpp"
#include "platform/linux/PrivateDesktop.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::desktop;
using testing::kOurPid;
using testing::kOurUid;

// The logind backend against dbusmock on private buses, in real time (every
// wait is bounded): session c1 is ours by pid, its locker keeps LockedHint,
// and the GNOME screensaver is the second source.
class LogindWorld {
  public:
    LogindWorld() {
        desktop_.startBuses();
        desktop_.startLogind();
        desktop_.startGnomeScreenSaver();
    }
    ~LogindWorld() {
        session_.reset();
        desktop_.stopAll();
    }

    ScreenSession& session() {
        if (!session_) {
            if (!sessionMade_) makeSession("");
            session_ = std::make_unique<LogindScreenSession>(
                systemBus_, sessionBus_, LogindSession::Facts{kOurPid, kOurUid, std::nullopt});
        }
        return *session_;
    }
    void startLocked() { makeSession(" locked"); }
    void userLocks() { EXPECT_TRUE(desktop("hint c1 true")); }
    void userUnlocks() { EXPECT_TRUE(desktop("hint c1 false")); }
    void otherSourceSignals(bool locked) {
        EXPECT_TRUE(desktop(std::string("saver org.gnome.ScreenSaver /org/gnome/ScreenSaver ") +
                            (locked ? "true" : "false")));
    }
    int lockRequestsSeen() { return testing::lockerCalls("c1", "Lock"); }
    int unlockRequestsSeen() { return testing::lockerCalls("c1", "Unlock"); }
    std::vector<std::string> refuseLocks() {
        EXPECT_TRUE(desktop("refuse c1 org.freedesktop.login1.NotInControl 'Lock refused'"));
        return {"org.freedesktop.login1.NotInControl", "Lock refused"};
    }
    bool runUntil(const std::function<bool()>& done) { return testing::runUntil(loop_, done); }
    void runAWhile() { testing::runFor(loop_, 300ms); }

  private:
    void makeSession(const std::string& options) {
        sessionMade_ = true;
        EXPECT_TRUE(testing::addSession("c1", kOurPid, options));
    }

    testing::LogCapture log_;  // the backend's lines stay out of the test output
    testing::PrivateDesktop desktop_;
    bool sessionMade_ = false;
    VirtualRunLoop loop_;
    DBusWorker systemBus_{loop_, DBusWorker::Bus::system};
    DBusWorker sessionBus_{loop_, DBusWorker::Bus::session};
    std::unique_ptr<LogindScreenSession> session_;
};

}  // namespace

namespace testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Logind, ScreenSessionContract, LogindWorld);
}  // namespace testing
}  // namespace corvane
