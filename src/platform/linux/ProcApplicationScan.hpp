#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/DesktopEntryIndex.hpp"
#include "platform/linux/ProcTree.hpp"

namespace corvane {

// One walk over the processes of the reading user, each named by the
// application it belongs to: the Flatpak id its sandbox declares; else the
// id in the name of the systemd unit a desktop started it in; else the
// desktop entry whose Exec= or TryExec= runs its program; else the program's
// own name. Blocking, and not thread-safe: run it off the main loop, one
// walk at a time.
class ProcApplicationScan {
  public:
    ProcApplicationScan(std::filesystem::path procRoot,
                        std::vector<std::filesystem::path> applicationFolders);

    // Sorted, without duplicates; empty when the proc root cannot be read.
    std::vector<std::string> run();

  private:
    std::optional<std::string> applicationOf(const std::filesystem::path& processFolder) const;
    std::optional<std::string> fromSystemdUnit(const std::filesystem::path& processFolder) const;
    std::optional<std::string> fromProgram(const std::filesystem::path& processFolder) const;

    ProcTree proc_;
    DesktopEntryIndex desktopEntries_;
};

}  // namespace corvane
