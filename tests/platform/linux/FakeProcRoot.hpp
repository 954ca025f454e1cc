#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/TempFolder.hpp"

namespace corvane::testing {

// One process as a fixture proc root shows it. Empty fields leave the file
// out, as for a process that ended half-way through being read.
struct FakeProcess {
    int pid = 0;
    long uid = 1000;
    std::string exe{};               // target of the exe link
    std::string comm{};              // the kernel's short name
    std::string cmdline = "prog";    // empty: a kernel thread
    std::string cgroup{};            // the cgroup file's text
    std::string flatpakInfo{};       // root/.flatpak-info
    std::vector<std::string> fds{};  // targets of fd/0, fd/1, ...
    bool hasStatus = true;
};

// A folder laid out like /proc: one folder per process and a `self` link to
// the process reading it (pid 100, uid 1000, running /usr/bin/corvane).
class FakeProcRoot {
  public:
    static constexpr int selfPid = 100;

    FakeProcRoot() {
        std::filesystem::create_directory_symlink(std::to_string(selfPid), folder_ / "self");
        add({.pid = selfPid, .exe = "/usr/bin/corvane"});
    }

    void add(const FakeProcess& p) const {
        const auto dir = folder_ / std::to_string(p.pid);
        std::filesystem::create_directories(dir);
        if (p.hasStatus) {
            std::ofstream(dir / "status") << "Name:\tx\nUid:\t" << p.uid << "\t" << p.uid << "\t"
                                          << p.uid << "\t" << p.uid << "\n";
        }
        if (!p.exe.empty()) std::filesystem::create_symlink(p.exe, dir / "exe");
        if (!p.comm.empty()) std::ofstream(dir / "comm") << p.comm << "\n";
        if (!p.cmdline.empty()) std::ofstream(dir / "cmdline") << p.cmdline << '\0';
        if (!p.cgroup.empty()) std::ofstream(dir / "cgroup") << p.cgroup << "\n";
        if (!p.flatpakInfo.empty()) {
            std::filesystem::create_directories(dir / "root");
            std::ofstream(dir / "root/.flatpak-info") << p.flatpakInfo;
        }
        if (!p.fds.empty()) std::filesystem::create_directories(dir / "fd");
        for (std::size_t fd = 0; fd < p.fds.size(); ++fd) {
            std::filesystem::create_symlink(p.fds[fd], dir / "fd" / std::to_string(fd));
        }
    }

    const std::filesystem::path& path() const { return folder_.path(); }

  private:
    TempFolder folder_;
};

// Applications folders with desktop entries, in order of precedence.
class FakeApplicationFolders {
  public:
    explicit FakeApplicationFolders(int count = 2) {
        for (int i = 0; i < count; ++i) {
            folders_.push_back(root_ / ("share" + std::to_string(i)) / "applications");
            std::filesystem::create_directories(folders_.back());
        }
    }

    // `name` may hold subfolders ("vendor/app.desktop").
    void write(int folder, const std::string& name, const std::string& text) const {
        const auto file = folders_.at(folder) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

  private:
    TempFolder root_;
    std::vector<std::filesystem::path> folders_;
};

// A desktop entry that runs `exec`, with any further lines.
inline std::string desktopEntry(const std::string& exec, const std::string& more = "") {
    return "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + "\n" + more;
}

}  // namespace corvane::testing
