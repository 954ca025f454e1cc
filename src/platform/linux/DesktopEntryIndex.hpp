#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

// Which installed application runs a program: the desktop entries of the
// applications folders, indexed by the base name of the program in their
// Exec= and TryExec= keys and named by their desktop-file id (the path below
// the folder without ".desktop", subfolders joined with "-"). Folders come
// in order of precedence; an id found again in a later folder is shadowed.
// When several entries run the same program, one shown in menus wins over
// one hidden from them (a URL handler, say), then precedence, then id order.
//
// The folders are read on the first refresh and again only when one of them,
// or a subfolder, has changed since; not thread-safe, one user at a time.
class DesktopEntryIndex {
  public:
    explicit DesktopEntryIndex(std::vector<std::filesystem::path> folders);

    void refresh();

    std::optional<std::string> idForProgram(std::string_view programName) const;
    bool hasId(std::string_view id) const;

    // $XDG_DATA_HOME/applications (else ~/.local/share/applications), then
    // each of $XDG_DATA_DIRS (else /usr/local/share:/usr/share) with
    // /applications; relative entries are ignored, as the base-directory
    // rules say. Null arguments stand for unset variables.
    static std::vector<std::filesystem::path> standardFolders(const char* dataHome,
                                                              const char* dataDirs,
                                                              const char* home);

    // The program an Exec= value starts, as a base name: the first word
    // after the quoting rules, past an `env VAR=value` prefix. None for an
    // empty line and for a Flatpak launch, whose processes tell their
    // application from inside their sandbox.
    static std::optional<std::string> programOfExec(std::string_view exec);

  private:
    struct Stamp {
        std::filesystem::path folder;
        std::optional<std::filesystem::file_time_type> modified;  // none: missing
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        std::string id;
        std::vector<std::string> programs;
        bool shownInMenus = true;
    };

    bool changedSinceRead() const;
    void read();
    void readFolder(const std::filesystem::path& folder, std::unordered_set<std::string>& seenIds,
                    std::vector<Entry>& entries);

    std::vector<std::filesystem::path> folders_;
    bool read_ = false;
    std::vector<Stamp> stamps_;
    std::unordered_map<std::string, std::string> idByProgram_;
    std::unordered_set<std::string> ids_;
};

}  // namespace corvane
