#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/LinuxHostInfo.hpp"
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
        return ProcRunningInstances(demo, proc.path(), [this](int pid) {
            killed.push_back(pid);
            return true;
        });
    }

    FakeProc proc;
    std::vector<int> killed;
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
