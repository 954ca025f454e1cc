#include "platform/linux/ProcApplicationScan.hpp"

#include <algorithm>

#include "platform/linux/KeyFile.hpp"
#include "platform/linux/SystemdAppUnit.hpp"
#include "platform/linux/TextFile.hpp"

namespace corvane {

namespace {

std::optional<std::string> flatpakApplication(const std::filesystem::path& processFolder) {
    // Seen through the process's own root, so only a sandboxed process has one.
    auto name = KeyFile::parse(TextFile::read(processFolder / "root/.flatpak-info"))
                    .value("Application", "name");
    if (!name || name->empty()) return std::nullopt;
    return name;
}

}  // namespace

ProcApplicationScan::ProcApplicationScan(std::filesystem::path procRoot,
                                         std::vector<std::filesystem::path> applicationFolders)
    : proc_(std::move(procRoot)), desktopEntries_(std::move(applicationFolders)) {}

std::vector<std::string> ProcApplicationScan::run() {
    const auto uid = proc_.selfUid();
    if (!uid) return {};
    desktopEntries_.refresh();
    std::vector<std::string> ids;
    proc_.forEachProcessOf(*uid, [&](int, const std::filesystem::path& folder) {
        if (auto id = applicationOf(folder)) ids.push_back(std::move(*id));
    });
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<std::string> ProcApplicationScan::applicationOf(
    const std::filesystem::path& processFolder) const {
    if (auto id = flatpakApplication(processFolder)) return id;
    if (auto id = fromSystemdUnit(processFolder)) return id;
    return fromProgram(processFolder);
}

std::optional<std::string> ProcApplicationScan::fromSystemdUnit(
    const std::filesystem::path& processFolder) const {
    auto unit = SystemdAppUnit::fromCgroup(TextFile::read(processFolder / "cgroup"));
    if (!unit) return std::nullopt;
    // A launcher that left the id's dashes unescaped: take the reading that
    // names an installed application.
    if (unit->otherReading && !desktopEntries_.hasId(unit->applicationId) &&
        desktopEntries_.hasId(*unit->otherReading)) {
        return unit->otherReading;
    }
    return unit->applicationId;
}

std::optional<std::string> ProcApplicationScan::fromProgram(
    const std::filesystem::path& processFolder) const {
    std::string program;
    const auto exe = ProcTree::executable(processFolder);
    // A program run from memory ("/memfd:name") says what it is only in its
    // short name.
    if (exe && !exe->starts_with("/memfd:")) {
        program = std::filesystem::path(*exe).filename().string();
    } else {
        // No readable program: a kernel thread (which has no command line),
        // a process that has just ended, or one that forbids the look (a
        // set-id program), which still tells its name.
        if (TextFile::read(processFolder / "cmdline", 1).empty()) return std::nullopt;
        program = TextFile::read(processFolder / "comm", 64);
        while (!program.empty() && program.back() == '\n') program.pop_back();
    }
    if (program.empty()) return std::nullopt;
    if (auto id = desktopEntries_.idForProgram(program)) return id;
    return program;
}

}  // namespace corvane
