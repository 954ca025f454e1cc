#include "platform/ProcessQueriesContract.hpp"
#include "platform/linux/FakeProcRoot.hpp"
#include "platform/linux/ProcCameraActivity.hpp"
#include "platform/linux/ProcRunningApplications.hpp"

namespace corvane::testing {
namespace {

// A fixture proc root where a call application holds the camera.
class ProcWorld {
  public:
    explicit ProcWorld(RunLoop& loop) : loop_(loop) {
        proc_.add({.pid = 200, .exe = "/usr/bin/zoom", .fds = {"/dev/null", "/dev/video0"}});
        applications_.write(1, "zoom.desktop", desktopEntry("/usr/bin/zoom %U"));
    }

    std::unique_ptr<RunningApplications> applications() {
        return std::make_unique<ProcRunningApplications>(loop_, proc_.path(),
                                                         applications_.folders());
    }
    std::unique_ptr<CameraActivity> camera() {
        return std::make_unique<ProcCameraActivity>(loop_, proc_.path());
    }
    std::vector<std::string> running() const { return {"corvane", "zoom"}; }
    bool cameraInUse() const { return true; }

  private:
    RunLoop& loop_;
    FakeProcRoot proc_;
    FakeApplicationFolders applications_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Proc, ProcessQueriesContract, ProcWorld);

}  // namespace corvane::testing
