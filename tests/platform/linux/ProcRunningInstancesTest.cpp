#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "platform/linux/LinuxHostInfo.hpp"
#include "platform/linux/PidfdProcessHandle.hpp"
#include "platform/linux/ProcRunningInstances.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

constexpr const char* kProgram = "/usr/bin/corvane";

// A fixture /proc: one folder per process with exe, cmdline and status.
class FakeProc {
  public:
    FakeProc() { std::filesystem::create_directory_symlink("100", folder_ / "self"); }

    void add(int pid, const std::string& exe, std::vector<std::string> args, int uid = 1000) {
        const auto dir = folder_ / std::to_string(pid);
        std::filesystem::create_directories(dir);
        if (!exe.empty()) std::filesystem::create_symlink(exe, dir / "exe");
        std::string cmdline;
        for (const auto& a : args) cmdline += a + '\0';
        std::ofstream(dir / "cmdline", std::ios::binary) << cmdline;
        std::ofstream(dir / "status")
            << "Name:\tcorvane\nUid:\t" << uid << "\t" << uid << "\t" << uid << "\t" << uid << "\n";
    }
    const std::filesystem::path& path() const { return folder_.path(); }

  private:
    TempFolder folder_;
};

// A pinned process of the fixture: the signal reaches it only while it lives.
class FakeHandle final : public ProcessHandle {
  public:
    FakeHandle(int pid, std::vector<int>& killed, bool alive)
        : pid_(pid), killed_(killed), alive_(alive) {}
    bool kill() override {
        if (!alive_) return false;
        killed_.push_back(pid_);
        return true;
    }

  private:
    int pid_;
    std::vector<int>& killed_;
    bool alive_;
};

class ProcRunningInstancesTest : public ::testing::Test {
  protected:
    ProcRunningInstancesTest() {
        proc.add(100, kProgram, {kProgram});                               // this process
        proc.add(200, kProgram, {kProgram});                               // an older copy
        proc.add(300, kProgram, {kProgram, "--demo"});                     // a demo
        proc.add(400, std::string(kProgram) + " (deleted)", {"corvane"});  // replaced on disk since
        proc.add(500, kProgram, {kProgram}, /*uid=*/1001);                 // another user's
        proc.add(600, "/usr/bin/bash", {"bash"});                          // something else
        proc.add(700, "", {});  // kernel thread, unreadable exe
        std::filesystem::create_directories(proc.path() / "sys");
    }

    ProcRunningInstances instances(bool demo) {
        auto pin = [this](int pid) -> std::unique_ptr<ProcessHandle> {
            opened.push_back(pid);
            if (onOpen) return onOpen(pid);
            return std::make_unique<FakeHandle>(pid, killed, true);
        };
        return ProcRunningInstances(demo, proc.path(), pin);
    }

    FakeProc proc;
    std::vector<int> opened;
    std::vector<int> killed;
    // What happens to the process when it is pinned; by default it lives on.
    std::function<std::unique_ptr<ProcessHandle>(int pid)> onOpen;
};

TEST_F(ProcRunningInstancesTest, FindsCopiesOfTheSameProgramModeAndUserOnly) {
    auto real = instances(false);
    EXPECT_EQ(real.ownPid(), 100);
    EXPECT_EQ(real.identity(), kProgram);
    EXPECT_THAT(real.otherInstances(), ElementsAre(200, 400));
}

TEST_F(ProcRunningInstancesTest, DemoAndRealInstancesNeverMatchEachOther) {
    auto demo = instances(true);
    EXPECT_EQ(demo.identity(), std::string(kProgram) + " --demo");
    EXPECT_THAT(demo.otherInstances(), ElementsAre(300));
    EXPECT_FALSE(demo.forceTerminate(200)) << "a demo never ends a real instance";
    EXPECT_TRUE(demo.forceTerminate(300));
    EXPECT_THAT(killed, ElementsAre(300));
}

TEST_F(ProcRunningInstancesTest, RefusesToSignalItselfOrAProcessThatIsNoLongerACopy) {
    auto real = instances(false);
    EXPECT_FALSE(real.forceTerminate(100));
    std::filesystem::remove_all(proc.path() / "200");
    proc.add(200, "/usr/bin/vim", {"vim"});  // the pid was reused
    EXPECT_FALSE(real.forceTerminate(200));
    EXPECT_FALSE(real.forceTerminate(999));
    EXPECT_TRUE(killed.empty());
}

// The moments a process id can change hands while an older copy is ended.
struct RaceCase {
    const char* name;
    // Runs when the process is pinned; returns the handle the pin yields.
    std::function<std::unique_ptr<ProcessHandle>(FakeProc&, std::vector<int>& killed)> pin;
    friend void PrintTo(const RaceCase& row, std::ostream* out) { *out << row.name; }
};

class ProcRunningInstancesRaceTest : public ProcRunningInstancesTest,
                                     public ::testing::WithParamInterface<RaceCase> {};

TEST_P(ProcRunningInstancesRaceTest, AReusedProcessIdIsNeverSignalled) {
    onOpen = [this](int) { return GetParam().pin(proc, killed); };
    auto real = instances(false);
    EXPECT_FALSE(real.forceTerminate(200));
    EXPECT_THAT(opened, ElementsAre(200)) << "pinned before anything else";
    EXPECT_TRUE(killed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProcRunningInstancesRaceTest,
    ::testing::Values(
        // The copy ended just before it was pinned: the pin holds the new
        // process, and the check must then see that new process.
        RaceCase{"ReusedBeforeThePin",
                 [](FakeProc& proc, std::vector<int>& killed) -> std::unique_ptr<ProcessHandle> {
                     std::filesystem::remove_all(proc.path() / "200");
                     proc.add(200, "/usr/bin/vim", {"vim"});
                     return std::make_unique<FakeHandle>(200, killed, true);
                 }},
        // The copy ends after the pin and its id goes to another copy: the
        // check passes, but the signal through the pin reaches nobody.
        RaceCase{"EndedAfterThePin",
                 [](FakeProc&, std::vector<int>& killed) -> std::unique_ptr<ProcessHandle> {
                     return std::make_unique<FakeHandle>(200, killed, false);
                 }},
        RaceCase{"GoneBeforeThePin",
                 [](FakeProc& proc, std::vector<int>&) -> std::unique_ptr<ProcessHandle> {
                     std::filesystem::remove_all(proc.path() / "200");
                     return nullptr;
                 }}),
    [](const auto& row) { return std::string(row.param.name); });

// A child of this test that waits to be ended.
class Child {
  public:
    Child() : pid_(::fork()) {
        if (pid_ == 0) {
            for (;;) ::pause();
        }
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int pid() const { return pid_; }
    int reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }

  private:
    int pid_;
    bool reaped_ = false;
};

TEST(PidfdProcessHandleTest, SignalsThePinnedProcessAndNothingOnceItHasEnded) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    auto handle = PidfdProcessHandle::open(child.pid());
    ASSERT_TRUE(handle) << "pidfd_open is refused on this machine";
    EXPECT_TRUE(handle->kill());
    const int status = child.reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(handle->kill()) << "the process has ended; its id may belong to another by now";
    EXPECT_FALSE(PidfdProcessHandle::open(0));
}

TEST(ProcRunningInstancesSelfTest, OnTheRealProcThisTestProgramHasNoOtherCopies) {
    ProcRunningInstances real(false);
    EXPECT_EQ(real.ownPid(), ::getpid());
    ASSERT_TRUE(real.identity());
    for (const int pid : real.otherInstances()) EXPECT_NE(pid, ::getpid());
}

struct MachineInfoCase {
    const char* name;
    const char* text;
    std::optional<std::string> expected;
};

class PrettyHostNameTest : public ::testing::TestWithParam<MachineInfoCase> {};

TEST_P(PrettyHostNameTest, ReadsPrettyHostnameFromMachineInfo) {
    EXPECT_EQ(LinuxHostInfo::prettyHostName(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MachineInfo, PrettyHostNameTest,
    ::testing::Values(
        MachineInfoCase{"Quoted", "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ana's Laptop\"\n",
                        "Ana's Laptop"},
        MachineInfoCase{"Bare", "PRETTY_HOSTNAME=desk\n", "desk"},
        MachineInfoCase{"Escaped", "PRETTY_HOSTNAME=\"say \\\"hi\\\"\"", "say \"hi\""},
        MachineInfoCase{"Empty", "PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        MachineInfoCase{"Absent", "CHASSIS=desktop\n", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace corvane
