#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lock/SessionLockObserver.hpp"
#include "platform/ScreenSession.hpp"

namespace corvane {
namespace {

// A session whose lock events the test sends one by one, repeats included
// (a desktop with two lock sources can report the same state twice). The
// screen reads as locked to anyone who asks.
class ScriptedScreenSession final : public ScreenSession {
  public:
    void send(bool locked) { events_.emit(locked); }
    std::size_t observers() const { return events_.connectionCount(); }
    int queries = 0;

    bool lockServiceReachable() const override { return true; }
    void lock(Completion) override {}
    void unlock(Completion) override {}
    void queryLocked(LockedAnswer answer) override {
        ++queries;
        answer(true);
    }
    Connection observeLockState(LockStateObserver observer) override {
        return events_.connect(std::move(observer));
    }

  private:
    Signal<bool> events_;
};

// Each report with the lock state the observer gave while it was made.
struct Report {
    std::string status;
    bool isLockedMeanwhile;
    friend bool operator==(const Report&, const Report&) = default;
};

void PrintTo(const Report& r, std::ostream* os) {
    *os << r.status << (r.isLockedMeanwhile ? " (locked)" : " (unlocked)");
}

class SessionLockObserverTest : public ::testing::Test {
  protected:
    ScriptedScreenSession screen;
    std::vector<Report> reports;
    SessionLockObserver observer{screen, [this](std::string_view status) {
                                     reports.push_back({std::string(status), observer.isLocked()});
                                 }};
};

TEST_F(SessionLockObserverTest, StartsUnlockedWithoutAskingTheScreen) {
    observer.start();
    EXPECT_FALSE(observer.isLocked());
    EXPECT_EQ(screen.queries, 0);
    EXPECT_EQ(reports, (std::vector<Report>{{"unlocked", false}}));
}

TEST_F(SessionLockObserverTest, ReportsEveryEventRepeatsIncludedWithTheStateAlreadySet) {
    observer.start();
    for (const bool locked : {true, true, false, false}) screen.send(locked);
    EXPECT_FALSE(observer.isLocked());
    EXPECT_EQ(reports, (std::vector<Report>{{"unlocked", false},
                                            {"locked", true},
                                            {"locked", true},
                                            {"unlocked", false},
                                            {"unlocked", false}}));
}

TEST_F(SessionLockObserverTest, StartingTwiceSubscribesAndReportsOnce) {
    observer.start();
    observer.start();
    EXPECT_EQ(screen.observers(), 1u);
    screen.send(true);
    EXPECT_EQ(reports, (std::vector<Report>{{"unlocked", false}, {"locked", true}}));
}

TEST_F(SessionLockObserverTest, HearsNothingBeforeStart) {
    screen.send(true);
    EXPECT_FALSE(observer.isLocked());
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace corvane
