#pragma once

#include <filesystem>
#include <vector>

#include "platform/RunningApplications.hpp"
#include "platform/linux/ProcApplicationScan.hpp"
#include "platform/linux/WorkerThread.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// The user's running applications from a proc root, each walk on a worker
// thread with the answer posted to the main loop. Nothing is read until
// asked. Destroying the backend waits for a walk in progress and drops
// answers not yet delivered.
class ProcRunningApplications final : public RunningApplications {
  public:
    ProcRunningApplications(RunLoop& loop, std::filesystem::path procRoot,
                            std::vector<std::filesystem::path> applicationFolders);

    void list(Answer answer) override;

  private:
    RunLoop& loop_;
    ProcApplicationScan scan_;  // worker thread only
    WeakGuard guard_;
    WorkerThread worker_;  // last: joined before the scan it uses goes
};

}  // namespace corvane
