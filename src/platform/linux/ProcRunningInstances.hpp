#pragma once

#include <filesystem>
#include <functional>

#include "platform/RunningInstances.hpp"

namespace corvane {

// Finds the other copies of this program among the current user's
// processes in /proc: same executable (also after it was rebuilt or
// upgraded underneath them) and the same mode (a `--demo` run and a real
// run never end each other). Termination goes through a pidfd, so a process
// id reused in the meantime is never signalled.
class ProcRunningInstances final : public RunningInstances {
  public:
    // Sends SIGKILL to the process a pidfd names; replaced in tests.
    using Killer = std::function<bool(int pid)>;

    ProcRunningInstances(bool demoMode, std::filesystem::path procRoot = "/proc",
                         Killer killer = {});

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
    Killer killer_;
    std::optional<Process> self_;
    int ownPid_ = -1;
};

}  // namespace corvane
