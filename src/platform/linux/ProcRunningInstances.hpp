#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/RunningInstances.hpp"
#include "platform/linux/ProcessHandle.hpp"

namespace corvane {

// Finds the other copies of this program among the current user's
// processes in /proc: same executable (also after it was rebuilt or
// upgraded underneath them) and the same mode (a `--demo` run and a real
// run never end each other). A process is pinned through a pidfd before it
// is checked and signalled through that pidfd, so a process id reused in the
// meantime is never signalled.
class ProcRunningInstances final : public RunningInstances {
  public:
    // Pins the process with an id; replaced in tests.
    using Opener = std::function<std::unique_ptr<ProcessHandle>(int pid)>;

    ProcRunningInstances(bool demoMode, std::filesystem::path procRoot = "/proc",
                         Opener opener = {});

    std::optional<std::string> identity() const override;
    int ownPid() const override;
    std::vector<int> otherInstances() const override;
    bool forceTerminate(int pid) override;

  private:
    struct Process {
        std::string executable;
        bool demo = false;
        long uid = -1;
    };
    std::optional<Process> read(const std::filesystem::path& folder) const;
    bool isInstance(const std::optional<Process>& p) const;

    bool demoMode_;
    std::filesystem::path procRoot_;
    Opener opener_;
    std::optional<Process> self_;
    int ownPid_ = -1;
};

}  // namespace corvane
