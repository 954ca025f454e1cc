#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/DetachedProgramLauncher.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real processes in real time: every wait is bounded.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::set<std::string> openDescriptors(int pid) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class DetachedProgramLauncherTest : public ::testing::Test {
  protected:
    testing::LogCapture log;
    testing::TempFolder folder;
    DetachedProgramLauncher launcher;
};

TEST_F(DetachedProgramLauncherTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    // A shell would split the first, run the second's command and end the
    // third's at the semicolon, making "one", "three" and "four" instead.
    const std::vector<std::string> names{"one two", "$(echo three)", "four;five"};
    std::vector<std::string> argv{"/usr/bin/touch"};
    for (const auto& name : names) argv.push_back((folder / name).string());
    ASSERT_TRUE(launcher.launch(argv));
    ASSERT_TRUE(eventually([&] { return fs::exists(folder / names.back()); }));
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        made.insert(entry.path().filename().string());
    }
    EXPECT_EQ(made, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(DetachedProgramLauncherTest, RunsInItsOwnSessionWithNothingOfOursAndIsReaped) {
    const int ours = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
    ASSERT_GE(ours, 0);
    const auto pid = launcher.launch({"/bin/sleep", "30"});
    ::close(ours);
    ASSERT_TRUE(pid);

    EXPECT_EQ(::getsid(*pid), *pid);
    EXPECT_EQ(openDescriptors(*pid), (std::set<std::string>{"0", "1", "2"}));

    ::kill(*pid, SIGTERM);
    // Once reaped (not by this test) the process is gone, not a zombie.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(*pid)); }));
}

TEST_F(DetachedProgramLauncherTest, WhatCannotStartIsLoggedAndNothingRuns) {
    const struct {
        const char* name;
        std::vector<std::string> argv;
    } cases[] = {
        {"nothing", {}},
        {"relative", {"touch", (folder / "made").string()}},
        {"missing", {(folder / "no-such-program").string()}},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        const auto before = log.lines().size();
        EXPECT_EQ(launcher.launch(bad.argv), std::nullopt);
        EXPECT_EQ(log.lines().size(), before + 1);
    }
    EXPECT_FALSE(fs::exists(folder / "made"));
}

}  // namespace
}  // namespace corvane
