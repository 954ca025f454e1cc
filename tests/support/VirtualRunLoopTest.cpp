#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

class VirtualRunLoopTest : public ::testing::Test {
  protected:
    double elapsed() const { return toSeconds(loop.now() - start); }

    VirtualRunLoop loop;
    MonoTime start = loop.now();
    std::vector<std::string> order;
};

TEST_F(VirtualRunLoopTest, RunsDueTimersInDeadlineOrderAndTiesInSchedulingOrder) {
    auto late =
        loop.schedule(seconds(3), [&] { order.push_back("late@" + std::to_string(elapsed())); });
    auto tieA = loop.schedule(seconds(1), [&] { order.push_back("tieA"); });
    auto tieB = loop.schedule(seconds(1), [&] { order.push_back("tieB"); });
    auto early = loop.schedule(seconds(0.5), [&] { order.push_back("early"); });

    loop.advance(seconds(2));
    EXPECT_EQ(order, (std::vector<std::string>{"early", "tieA", "tieB"}));
    EXPECT_DOUBLE_EQ(elapsed(), 2.0);

    loop.advance(seconds(5));
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), "late@" + std::to_string(3.0))
        << "a timer sees its own deadline as now";
}

TEST_F(VirtualRunLoopTest, RepeatingTimerFiresOncePerPeriodUntilItsHandleIsGone) {
    int ticks = 0;
    auto timer = std::make_unique<Timer>(loop.scheduleRepeating(seconds(3), [&] { ++ticks; }));
    loop.advance(seconds(9));
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(timer->isActive());
    timer.reset();
    loop.advance(seconds(9));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(VirtualRunLoopTest, TaskMayCancelItselfAndATimerDueAtTheSameInstant) {
    Timer second;
    Timer self;
    int ticks = 0;
    self = loop.scheduleRepeating(seconds(1), [&] {
        ++ticks;
        self.cancel();
        second.cancel();
    });
    second = loop.schedule(seconds(1), [&] { order.push_back("second"); });
    loop.advance(seconds(5));
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(order.empty()) << "cancelled before its turn at the same instant";
}

TEST_F(VirtualRunLoopTest, WorkScheduledForNowFromATaskRunsBeforeTimeMovesOn) {
    Timer inner;
    Timer outer = loop.schedule(seconds(1), [&] {
        order.push_back("outer");
        loop.post([&] { order.push_back("posted"); });
        inner = loop.schedule(Duration::zero(),
                              [&] { order.push_back("inner@" + std::to_string(elapsed())); });
    });
    loop.advance(seconds(1));
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "posted", "inner@" + std::to_string(1.0)}));
}

TEST_F(VirtualRunLoopTest, WaitsForWorkPostedByAnotherThread) {
    std::thread worker([this] { loop.post([this] { order.push_back("from worker"); }); });
    ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"from worker"}));
    EXPECT_FALSE(loop.waitForPosted(std::chrono::milliseconds(1)));
}

TEST_F(VirtualRunLoopTest, WallTimeMovesWithMonotonicTimeAndCanBeSetAlone) {
    const WallTime epoch{std::chrono::seconds(1'800'000'000)};
    loop.setWallTime(epoch);
    loop.advance(seconds(30));
    EXPECT_EQ(loop.wallNow(), epoch + std::chrono::seconds(30));
    EXPECT_DOUBLE_EQ(elapsed(), 30.0);
}

}  // namespace
}  // namespace corvane
