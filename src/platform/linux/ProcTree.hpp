#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The processes under a proc root (the real /proc, or a fixture folder laid
// out like it). Any file of a process may vanish between two reads, since
// the process can end at any moment; every read therefore fails quietly and
// the callers skip what they cannot read.
class ProcTree {
  public:
    explicit ProcTree(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }

    // The process reading the tree, from the `self` link; none when unreadable.
    std::optional<int> selfPid() const;
    // The real user id of the process reading the tree.
    std::optional<long> selfUid() const;

    // Calls `visit` with the id and folder of every process whose real user id
    // is `uid`, in directory order.
    void forEachProcessOf(
        long uid, const std::function<void(int pid, const std::filesystem::path&)>& visit) const;

    // A process folder's name as a process id; none for anything else.
    static std::optional<int> pidOf(std::string_view folderName);
    // The real user id on the "Uid:" line of a status file.
    static std::optional<long> realUid(std::string_view statusText);
    // The program a process runs (its `exe` link), also after the file was
    // replaced underneath it; none for a kernel thread, a process of another
    // user or one that has ended.
    static std::optional<std::string> executable(const std::filesystem::path& processFolder);

  private:
    std::filesystem::path root_;
};

}  // namespace corvane
