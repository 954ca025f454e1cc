#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "RecordingCountdownView.hpp"
#include "lock/LockCountdownHUDController.hpp"
#include "lock/LoggingLockCountdownView.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using testing::RecordingCountdownView;

class LockCountdownHUDControllerTest : public ::testing::Test {
  protected:
    VirtualRunLoop loop;
    RecordingCountdownView view;
    LockCountdownHUDController hud{loop, loop, view};
};

TEST_F(LockCountdownHUDControllerTest, CountsDownInWholeSecondsAndHidesAtTheDeadline) {
    std::vector<double> published;
    Connection heard =
        hud.state().observe([&](double remaining) { published.push_back(remaining); });
    hud.show(4);
    loop.advanceSeconds(3.99);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_TRUE(hud.isShowing());
    loop.advanceSeconds(0.01);  // the tick at the deadline
    EXPECT_EQ(view.calls, (std::vector<std::string>{"4", "3", "2", "1", "hidden"}));
    EXPECT_FALSE(hud.isShowing());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.front(), 4.0);
    EXPECT_NEAR(published.back(), 0.2, 1e-9);  // the last tick before the deadline
}

TEST_F(LockCountdownHUDControllerTest, ADeadlineBetweenTicksHidesOnTheNextTick) {
    hud.show(0.5);
    loop.advanceSeconds(0.5);
    EXPECT_TRUE(hud.isShowing());
    loop.advanceSeconds(0.1);
    EXPECT_FALSE(hud.isShowing());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"1", "hidden"}));
}

TEST_F(LockCountdownHUDControllerTest, ZeroSecondsShowsZeroUntilTheFirstTick) {
    hud.show(0);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"0"}));
    loop.advanceSeconds(0.2);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"0", "hidden"}));
}

TEST_F(LockCountdownHUDControllerTest, ASecondShowRestartsWithOneTimer) {
    hud.show(4);
    loop.advanceSeconds(2);
    hud.show(3);
    EXPECT_EQ(loop.activeTimerCount(), 1u);
    loop.advanceSeconds(2.99);
    EXPECT_TRUE(hud.isShowing());
    loop.advanceSeconds(0.01);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"4", "3", "2", "3", "2", "1", "hidden"}));
}

TEST_F(LockCountdownHUDControllerTest, HideWhenHiddenTouchesNoPanel) {
    hud.hide();
    hud.show(2);
    hud.hide();
    hud.hide();
    loop.advanceSeconds(5);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"2", "hidden"}));
}

TEST(LockCountdownHUDNumbers, AreTheSecondsLeftRoundedUpAndNeverNegative) {
    struct Row {
        double remaining;
        int shown;
    };
    for (const Row row : {Row{3.2, 4}, Row{3.0, 3}, Row{0.01, 1}, Row{0, 0}, Row{-2, 0},
                          Row{1e300, INT_MAX}, Row{std::nan(""), 0}}) {
        SCOPED_TRACE(row.remaining);
        EXPECT_EQ(LockCountdownHUDController::secondsShown(row.remaining), row.shown);
    }
}

TEST(LoggingLockCountdownView, LogsEachNewNumberAndTheHidingOnce) {
    testing::LogCapture log;
    VirtualRunLoop loop;
    LoggingLockCountdownView view;
    LockCountdownHUDController hud{loop, loop, view};
    hud.show(2);
    hud.show(2);  // brought to the front again: the number shown is the same
    loop.advanceSeconds(5);
    hud.hide();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"LockCountdownHUD: 2", "LockCountdownHUD: 1",
                                                     "LockCountdownHUD: oculto"}));
}

}  // namespace
}  // namespace corvane
