#include "platform/linux/ProcCameraActivity.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace corvane {

ProcCameraActivity::ProcCameraActivity(RunLoop& loop, std::filesystem::path procRoot)
    : loop_(loop), proc_(std::move(procRoot)) {}

void ProcCameraActivity::isInUse(Answer answer) {
    worker_.submit([this, answer = guard_(std::move(answer))]() mutable {
        loop_.post([answer = std::move(answer), inUse = otherProcessHoldsCamera(proc_)]() mutable {
            answer(inUse);
        });
    });
}

bool ProcCameraActivity::isVideoNode(std::string_view target) {
    constexpr std::string_view kPrefix = "/dev/video";
    if (!target.starts_with(kPrefix) || target.size() == kPrefix.size()) return false;
    target.remove_prefix(kPrefix.size());
    return std::all_of(target.begin(), target.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

namespace {

// Plain readdir and readlinkat: a busy desktop holds thousands of
// descriptors, and the look runs through all of them.
bool holdsVideoNode(const std::filesystem::path& fdFolder) {
    DIR* fds = ::opendir(fdFolder.c_str());
    if (fds == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        char target[64];
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        // A descriptor closed while we look reads as an error and is skipped;
        // a target that fills the buffer is longer than any video node.
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) continue;
        if (ProcCameraActivity::isVideoNode(
                std::string_view(target, static_cast<std::size_t>(length)))) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

}  // namespace

bool ProcCameraActivity::otherProcessHoldsCamera(const ProcTree& proc) {
    const auto self = proc.selfPid();
    const auto uid = proc.selfUid();
    if (!self || !uid) return false;
    bool found = false;
    proc.forEachProcessOf(*uid, [&](int pid, const std::filesystem::path& folder) {
        if (found || pid == *self) return;
        found = holdsVideoNode(folder / "fd");
    });
    return found;
}

}  // namespace corvane
