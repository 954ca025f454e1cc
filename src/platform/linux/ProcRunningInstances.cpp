#include "platform/linux/ProcRunningInstances.hpp"

#include <algorithm>

#include "platform/linux/PidfdProcessHandle.hpp"
#include "platform/linux/ProcTree.hpp"
#include "platform/linux/TextFile.hpp"

namespace corvane {

ProcRunningInstances::ProcRunningInstances(bool demoMode, std::filesystem::path procRoot,
                                           Opener opener)
    : demoMode_(demoMode),
      procRoot_(std::move(procRoot)),
      opener_(opener ? std::move(opener) : Opener(PidfdProcessHandle::open)) {
    ownPid_ = ProcTree(procRoot_).selfPid().value_or(-1);
    self_ = read(procRoot_ / "self");
    // The own mode is the one this process runs in, whatever its command line says.
    if (self_) self_->demo = demoMode_;
}

std::optional<ProcRunningInstances::Process> ProcRunningInstances::read(
    const std::filesystem::path& folder) const {
    auto exe = ProcTree::executable(folder);
    if (!exe) return std::nullopt;  // another user's process, or a kernel thread
    Process p;
    p.executable = std::move(*exe);
    const std::string cmdline = TextFile::read(folder / "cmdline");
    std::string_view rest(cmdline);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const auto arg = rest.substr(0, end);
        if (arg == "--demo") p.demo = true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    p.uid = ProcTree::realUid(TextFile::read(folder / "status")).value_or(-1);
    return p;
}

bool ProcRunningInstances::isInstance(const std::optional<Process>& p) const {
    return p && self_ && p->executable == self_->executable && p->demo == self_->demo &&
           p->uid == self_->uid;
}

std::optional<std::string> ProcRunningInstances::identity() const {
    if (!self_) return std::nullopt;
    return self_->executable + (self_->demo ? " --demo" : "");
}

int ProcRunningInstances::ownPid() const {
    return ownPid_;
}

std::vector<int> ProcRunningInstances::otherInstances() const {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(procRoot_, ec)) {
        const auto pid = ProcTree::pidOf(entry.path().filename().string());
        if (!pid || *pid == ownPid_) continue;
        if (isInstance(read(entry.path()))) pids.push_back(*pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool ProcRunningInstances::forceTerminate(int pid) {
    if (pid == ownPid_) return false;
    // The process may have ended and its id been given to something else
    // since it was listed. Pin it first, then check what runs under the id:
    // if what we pinned ends after the check, the signal reaches nobody.
    const auto handle = opener_(pid);
    if (!handle || !isInstance(read(procRoot_ / std::to_string(pid)))) return false;
    return handle->kill();
}

}  // namespace corvane
