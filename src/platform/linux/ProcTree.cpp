#include "platform/linux/ProcTree.hpp"

#include <charconv>

#include "platform/linux/TextFile.hpp"

namespace corvane {

std::optional<int> ProcTree::pidOf(std::string_view name) {
    int pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::optional<long> ProcTree::realUid(std::string_view status) {
    constexpr std::string_view kKey = "Uid:";
    for (std::size_t start = 0; start < status.size();) {
        auto end = status.find('\n', start);
        if (end == std::string_view::npos) end = status.size();
        auto line = status.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.front() == '\t' || line.front() == ' '))
            line.remove_prefix(1);
        long uid = -1;
        const auto [stop, ec] = std::from_chars(line.data(), line.data() + line.size(), uid);
        if (ec != std::errc() || uid < 0) return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

std::optional<std::string> ProcTree::executable(const std::filesystem::path& processFolder) {
    std::error_code ec;
    auto path = std::filesystem::read_symlink(processFolder / "exe", ec).string();
    if (ec || path.empty()) return std::nullopt;
    // A program replaced while it runs shows as "/path (deleted)".
    constexpr std::string_view kMark = " (deleted)";
    if (path.ends_with(kMark)) path.resize(path.size() - kMark.size());
    return path;
}

std::optional<int> ProcTree::selfPid() const {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(root_ / "self", ec);
    if (ec) return std::nullopt;
    return pidOf(target.filename().string());
}

std::optional<long> ProcTree::selfUid() const {
    return realUid(TextFile::read(root_ / "self" / "status"));
}

void ProcTree::forEachProcessOf(
    long uid, const std::function<void(int pid, const std::filesystem::path&)>& visit) const {
    std::error_code ec;
    std::filesystem::directory_iterator entries(root_, ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const auto& folder = entries->path();
        const auto pid = pidOf(folder.filename().string());
        if (!pid) continue;
        // A process that ended since the listing has no status left: skipped.
        if (realUid(TextFile::read(folder / "status")) != uid) continue;
        visit(*pid, folder);
    }
}

}  // namespace corvane
