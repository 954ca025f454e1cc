#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/CameraActivity.hpp"
#include "platform/RunningApplications.hpp"
#include "support/RunLoop.hpp"

// What every RunningApplications and CameraActivity backend must do, written
// once and run against each backend. A backend's test file supplies a World:
//
//   struct World {
//       explicit World(RunLoop& loop);
//       std::unique_ptr<RunningApplications> applications();  // on `loop`
//       std::unique_ptr<CameraActivity> camera();              // on `loop`
//       std::vector<std::string> running() const;  // what applications() lists
//       bool cameraInUse() const;                  // what camera() answers
//   };
//
// and instantiates the suite:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, ProcessQueriesContract, World);

namespace corvane::testing {

// A run loop that holds every posted task until the test lets it run, so a
// test can look at the moment between an answer being posted and it being
// delivered. Posting is thread-safe; backends here use no timers.
class HeldRunLoop final : public RunLoop {
  public:
    void post(Task task) override {
        {
            std::lock_guard lock(mutex_);
            held_.push_back(std::move(task));
        }
        posted_.notify_all();
    }
    Timer schedule(Duration, Task) override {
        ADD_FAILURE() << "unexpected timer";
        return {};
    }
    Timer scheduleRepeating(Duration, Task) override {
        ADD_FAILURE() << "unexpected timer";
        return {};
    }

    // Blocks until `count` tasks are held, for at most ten seconds.
    bool waitForPosts(std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(10),
                                [&] { return held_.size() >= count; });
    }

    void runHeld() {
        std::deque<Task> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(held_);
        }
        for (auto& task : tasks) task();
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> held_;
};

template <typename World>
class ProcessQueriesContract : public ::testing::Test {
  protected:
    HeldRunLoop loop;
    World world{loop};
};

TYPED_TEST_SUITE_P(ProcessQueriesContract);

TYPED_TEST_P(ProcessQueriesContract, ApplicationsAreAnsweredLaterOnTheLoop) {
    auto applications = this->world.applications();
    std::optional<std::vector<std::string>> answer;
    applications->list([&](std::vector<std::string> ids) { answer = std::move(ids); });
    EXPECT_FALSE(answer) << "answered inside the call";

    ASSERT_TRUE(this->loop.waitForPosts());
    EXPECT_FALSE(answer) << "answered off the loop";
    this->loop.runHeld();
    ASSERT_TRUE(answer);
    auto ids = *answer;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, this->world.running());
}

TYPED_TEST_P(ProcessQueriesContract, CameraIsAnsweredLaterOnTheLoop) {
    auto camera = this->world.camera();
    std::optional<bool> answer;
    camera->isInUse([&](bool inUse) { answer = inUse; });
    EXPECT_FALSE(answer) << "answered inside the call";

    ASSERT_TRUE(this->loop.waitForPosts());
    EXPECT_FALSE(answer) << "answered off the loop";
    this->loop.runHeld();
    EXPECT_EQ(answer, this->world.cameraInUse());
}

// The answer is already on its way when the backend goes: it must not run,
// since whoever asked is typically gone with the backend.
TYPED_TEST_P(ProcessQueriesContract, DestroyedBackendRunsNoLateAnswer) {
    int answers = 0;
    auto applications = this->world.applications();
    auto camera = this->world.camera();
    applications->list([&](std::vector<std::string>) { ++answers; });
    camera->isInUse([&](bool) { ++answers; });
    ASSERT_TRUE(this->loop.waitForPosts(2));
    applications.reset();
    camera.reset();
    this->loop.runHeld();
    EXPECT_EQ(answers, 0);
}

REGISTER_TYPED_TEST_SUITE_P(ProcessQueriesContract, ApplicationsAreAnsweredLaterOnTheLoop,
                            CameraIsAnsweredLaterOnTheLoop, DestroyedBackendRunsNoLateAnswer);

}  // namespace corvane::testing
