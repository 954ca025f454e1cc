#pragma once

#include <string_view>

#include "platform/CameraActivity.hpp"
#include "platform/linux/ProcTree.hpp"
#include "platform/linux/WorkerThread.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// Whether another process of the user holds a video capture node open, from
// the descriptor links of a proc root. Each look runs on a worker thread and
// its answer is posted to the main loop; destroying the backend waits for a
// look in progress and drops answers not yet delivered.
class ProcCameraActivity final : public CameraActivity {
  public:
    ProcCameraActivity(RunLoop& loop, std::filesystem::path procRoot);

    void isInUse(Answer answer) override;

    // The look itself, blocking: false also when nothing can be read.
    static bool otherProcessHoldsCamera(const ProcTree& proc);
    // "/dev/video<N>": the nodes V4L2 capture devices get. The kernel names
    // them so; the links that udev adds never show in a descriptor.
    static bool isVideoNode(std::string_view descriptorTarget);

  private:
    RunLoop& loop_;
    ProcTree proc_;
    WeakGuard guard_;
    WorkerThread worker_;  // last: joined before anything it uses goes
};

}  // namespace corvane
