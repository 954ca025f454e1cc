#include "platform/linux/ProcCameraActivity.hpp"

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

bool ProcCameraActivity::otherProcessHoldsCamera(const ProcTree& proc) {
    const auto self = proc.selfPid();
    const auto uid = proc.selfUid();
    if (!self || !uid) return false;
    bool found = false;
    proc.forEachProcessOf(*uid, [&](int pid, const std::filesystem::path& folder) {
        if (found || pid == *self) return;
        std::error_code ec;
        std::filesystem::directory_iterator fds(folder / "fd", ec);
        // A descriptor closed while we look is skipped like any unreadable one.
        for (; !ec && fds != std::filesystem::directory_iterator(); fds.increment(ec)) {
            std::error_code linkError;
            const auto target = std::filesystem::read_symlink(fds->path(), linkError);
            if (!linkError && isVideoNode(target.native())) {
                found = true;
                return;
            }
        }
    });
    return found;
}

}  // namespace corvane
