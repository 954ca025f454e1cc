#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "platform/qt/QtRunLoop.hpp"

namespace corvane {
namespace {

// Runs Qt's event loop until `done` quits it, failing after a generous bound
// instead of hanging.
class QtRunLoopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "qt_run_loop_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void runUntilQuit() {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the event loop did not finish";
            QCoreApplication::quit();
        });
        watchdog.start(10'000);
        QCoreApplication::exec();
    }

    QtRunLoop loop;
};

TEST_F(QtRunLoopTest, TaskPostedFromAnotherThreadRunsOnTheLoopThread) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] {
        loop.post([&] {
            ranOn = std::this_thread::get_id();
            QCoreApplication::quit();
        });
    });
    runUntilQuit();
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
}

TEST_F(QtRunLoopTest, CancelledTimersNeverFireAndRepeatingOnesRepeat) {
    int cancelledFired = 0;
    int ticks = 0;
    Timer cancelled = loop.schedule(std::chrono::milliseconds(1), [&] { ++cancelledFired; });
    cancelled.cancel();
    Timer dropped = loop.schedule(std::chrono::milliseconds(1), [&] { ++cancelledFired; });
    dropped = Timer();
    Timer repeating;
    repeating = loop.scheduleRepeating(std::chrono::milliseconds(1), [&] {
        if (++ticks == 3) {
            repeating.cancel();
            // Give a wrongly still-running timer the chance to tick again.
            QTimer::singleShot(20, [] { QCoreApplication::quit(); });
        }
    });
    runUntilQuit();
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(repeating.isActive());
}

}  // namespace
}  // namespace corvane
