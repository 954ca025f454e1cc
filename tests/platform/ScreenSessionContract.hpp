#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ScreenSession.hpp"

// What every ScreenSession must do, written once and run against each
// backend. A backend's test file supplies a World:
//
//   struct World {
//       ScreenSession& session();              // made on first use
//       void startLocked();                    // before session(): the screen is locked
//       void userLocks();                      // the desktop locks by itself
//       void userUnlocks();
//       void otherSourceSignals(bool locked);  // the same state through a second source
//       int lockRequestsSeen();                // requests the locker received
//       int unlockRequestsSeen();
//       // The next lock request is refused; returns what its error must name.
//       std::vector<std::string> refuseLocks();
//       bool runUntil(std::function<bool()>);  // runs the loop, bounded
//       void runAWhile();                      // lets anything pending arrive
//   };
//
// and instantiates the suite:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, ScreenSessionContract, World);

namespace corvane::testing {

template <typename World>
class ScreenSessionContract : public ::testing::Test {
  protected:
    void TearDown() override {
        EXPECT_EQ(arrivedInsideACall, 0) << "a completion or event arrived inside a call";
    }

    ScreenSession& session() { return world.session(); }

    // Watches the session and waits until its lock service is reachable.
    void start() {
        during([&] {
            observation = session().observeLockState([this](bool locked) {
                note();
                events.push_back(locked);
            });
        });
        ASSERT_TRUE(world.runUntil([&] { return session().lockServiceReachable(); }))
            << "the lock service never became reachable";
    }

    // Each request's completion, waited for.
    std::optional<std::string> lock() {
        return request([&](ScreenSession::Completion done) { session().lock(std::move(done)); });
    }
    std::optional<std::string> unlock() {
        return request([&](ScreenSession::Completion done) { session().unlock(std::move(done)); });
    }
    std::optional<bool> queryLocked() {
        bool answered = false;
        std::optional<bool> state;
        during([&] {
            session().queryLocked([&](std::optional<bool> locked) {
                note();
                answered = true;
                state = locked;
            });
        });
        EXPECT_TRUE(world.runUntil([&] { return answered; })) << "queryLocked never answered";
        return state;
    }
    bool eventsReach(std::size_t count) {
        return world.runUntil([&] { return events.size() >= count; });
    }

    World world;
    std::vector<bool> events;
    Connection observation;
    int arrivedInsideACall = 0;

  private:
    template <typename Call>
    std::optional<std::string> request(Call call) {
        int completions = 0;
        std::optional<std::string> error;
        during([&] {
            call([&](std::optional<std::string> failure) {
                note();
                ++completions;
                error = std::move(failure);
            });
        });
        EXPECT_TRUE(world.runUntil([&] { return completions > 0; })) << "no completion";
        world.runAWhile();
        EXPECT_EQ(completions, 1);
        return error;
    }
    template <typename Call>
    void during(Call call) {
        inCall_ = true;
        call();
        inCall_ = false;
    }
    void note() {
        if (inCall_) ++arrivedInsideACall;
    }
    bool inCall_ = false;
};

TYPED_TEST_SUITE_P(ScreenSessionContract);

TYPED_TEST_P(ScreenSessionContract, AnUnlockedScreenAnswersFalseAndIsNoEvent) {
    ASSERT_NO_FATAL_FAILURE(this->start());
    EXPECT_EQ(this->queryLocked(), false);
    this->world.runAWhile();
    EXPECT_TRUE(this->events.empty());
}

TYPED_TEST_P(ScreenSessionContract, ALockedScreenFoundAtStartIsNoEventButItsUnlockIs) {
    this->world.startLocked();
    ASSERT_NO_FATAL_FAILURE(this->start());
    EXPECT_EQ(this->queryLocked(), true);
    this->world.runAWhile();
    EXPECT_TRUE(this->events.empty());

    this->world.userUnlocks();
    ASSERT_TRUE(this->eventsReach(1));
    EXPECT_EQ(this->events, std::vector<bool>{false});
}

TYPED_TEST_P(ScreenSessionContract, ALockIsAcceptedAndTheLockerGivesOneLockedEvent) {
    ASSERT_NO_FATAL_FAILURE(this->start());
    EXPECT_EQ(this->lock(), std::nullopt);
    EXPECT_EQ(this->world.lockRequestsSeen(), 1);
    ASSERT_TRUE(this->eventsReach(1));
    this->world.runAWhile();
    EXPECT_EQ(this->events, std::vector<bool>{true});
    EXPECT_EQ(this->queryLocked(), true);
}

TYPED_TEST_P(ScreenSessionContract, AnUnlockIsAcceptedAndGivesOneUnlockedEvent) {
    this->world.startLocked();
    ASSERT_NO_FATAL_FAILURE(this->start());
    EXPECT_EQ(this->unlock(), std::nullopt);
    EXPECT_EQ(this->world.unlockRequestsSeen(), 1);
    ASSERT_TRUE(this->eventsReach(1));
    this->world.runAWhile();
    EXPECT_EQ(this->events, std::vector<bool>{false});
    EXPECT_EQ(this->queryLocked(), false);
}

TYPED_TEST_P(ScreenSessionContract, TheSameChangeThroughASecondSourceIsNoSecondEvent) {
    ASSERT_NO_FATAL_FAILURE(this->start());
    EXPECT_EQ(this->lock(), std::nullopt);
    ASSERT_TRUE(this->eventsReach(1));
    this->world.otherSourceSignals(true);
    this->world.runAWhile();
    EXPECT_EQ(this->events, std::vector<bool>{true});

    this->world.userUnlocks();
    this->world.otherSourceSignals(false);
    ASSERT_TRUE(this->eventsReach(2));
    this->world.runAWhile();
    EXPECT_EQ(this->events, (std::vector<bool>{true, false}));
}

TYPED_TEST_P(ScreenSessionContract, ARefusedLockCompletesWithItsReasonAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(this->start());
    const std::vector<std::string> named = this->world.refuseLocks();
    const std::optional<std::string> error = this->lock();
    ASSERT_TRUE(error.has_value());
    for (const auto& fragment : named)
        EXPECT_NE(error->find(fragment), std::string::npos) << *error;
    this->world.runAWhile();
    EXPECT_TRUE(this->events.empty());
    EXPECT_EQ(this->queryLocked(), false);
}

REGISTER_TYPED_TEST_SUITE_P(ScreenSessionContract, AnUnlockedScreenAnswersFalseAndIsNoEvent,
                            ALockedScreenFoundAtStartIsNoEventButItsUnlockIs,
                            ALockIsAcceptedAndTheLockerGivesOneLockedEvent,
                            AnUnlockIsAcceptedAndGivesOneUnlockedEvent,
                            TheSameChangeThroughASecondSourceIsNoSecondEvent,
                            ARefusedLockCompletesWithItsReasonAndChangesNothing);

}  // namespace corvane::testing
