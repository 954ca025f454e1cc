#include "platform/ProcessQueriesContract.hpp"
#include "platform/sim/SimCameraActivity.hpp"
#include "platform/sim/SimRunningApplications.hpp"

namespace corvane::testing {
namespace {

class SimWorld {
  public:
    explicit SimWorld(RunLoop& loop) : loop_(loop) {}

    std::unique_ptr<RunningApplications> applications() {
        auto sim = std::make_unique<SimRunningApplications>(loop_);
        sim->running = running();
        return sim;
    }
    std::unique_ptr<CameraActivity> camera() {
        auto sim = std::make_unique<SimCameraActivity>(loop_);
        sim->inUse = cameraInUse();
        return sim;
    }
    std::vector<std::string> running() const { return {"us.zoom.Zoom", "zoom"}; }
    bool cameraInUse() const { return true; }

  private:
    RunLoop& loop_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, ProcessQueriesContract, SimWorld);

}  // namespace corvane::testing
