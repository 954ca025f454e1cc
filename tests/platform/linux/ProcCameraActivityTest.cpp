#include <gtest/gtest.h>

#include "platform/linux/FakeProcRoot.hpp"
#include "platform/linux/ProcCameraActivity.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

using testing::FakeProcess;
using testing::FakeProcRoot;

struct CameraCase {
    const char* name;
    std::vector<FakeProcess> processes;
    bool inUse;
};

// Failures name the row rather than dump its bytes.
void PrintTo(const CameraCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcCameraLook : public ::testing::TestWithParam<CameraCase> {};

TEST_P(ProcCameraLook, SeesAVideoNodeHeldByAnotherProcessOfTheUser) {
    FakeProcRoot proc;
    for (const auto& p : GetParam().processes) proc.add(p);
    EXPECT_EQ(ProcCameraActivity::otherProcessHoldsCamera(ProcTree(proc.path())), GetParam().inUse);
}

const std::vector<std::string> kOrdinaryFds = {"/dev/null", "socket:[1234]", "/home/ana/notes.txt"};

FakeProcess withFds(int pid, std::vector<std::string> fds, long uid = 1000) {
    FakeProcess p{.pid = pid, .uid = uid, .exe = "/usr/bin/zoom"};
    p.fds = kOrdinaryFds;
    p.fds.insert(p.fds.end(), fds.begin(), fds.end());
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcCameraLook,
    ::testing::Values(
        CameraCase{"another_process_holds_video0", {withFds(200, {"/dev/video0"})}, true},
        CameraCase{"two_digit_node_counts", {withFds(200, {"/dev/video10"})}, true},
        CameraCase{"only_this_process_holds_it",
                   {{.pid = FakeProcRoot::selfPid, .fds = {"/dev/video0"}}, withFds(200, {})},
                   false},
        CameraCase{"named_node_is_not_a_capture_device", {withFds(200, {"/dev/videofoo"})}, false},
        CameraCase{"bare_prefix_is_not_a_node", {withFds(200, {"/dev/video"})}, false},
        CameraCase{"other_device_nodes_do_not_count",
                   {withFds(200, {"/dev/snd/pcmC0D0c", "/dev/dri/renderD128"})},
                   false},
        CameraCase{"another_users_process_is_not_looked_at",
                   {withFds(200, {"/dev/video0"}, /*uid=*/1001)},
                   false},
        CameraCase{"no_fd_folder", {{.pid = 200, .exe = "/usr/bin/zoom"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcCameraActivity, UnknownIsNotInUse) {
    EXPECT_FALSE(ProcCameraActivity::otherProcessHoldsCamera(ProcTree("/nonexistent/proc")));

    // Without the self link the own process cannot be told apart.
    FakeProcRoot proc;
    proc.add(withFds(200, {"/dev/video0"}));
    std::filesystem::remove(proc.path() / "self");
    EXPECT_FALSE(ProcCameraActivity::otherProcessHoldsCamera(ProcTree(proc.path())));
}

// This machine's own /proc: the look ends and answers on the loop.
TEST(ProcCameraActivityOnThisMachine, Answers) {
    VirtualRunLoop loop;
    ProcCameraActivity camera(loop, "/proc");
    std::optional<bool> inUse;
    camera.isInUse([&](bool answer) { inUse = answer; });
    for (int i = 0; i < 100 && !inUse; ++i) loop.waitForPosted(std::chrono::milliseconds(100));
    EXPECT_TRUE(inUse.has_value());
}

}  // namespace
}  // namespace corvane
