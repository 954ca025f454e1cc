#include "platform/linux/DesktopEntryIndex.hpp"

#include <algorithm>

#include "platform/linux/KeyFile.hpp"
#include "platform/linux/TextFile.hpp"

namespace corvane {

namespace {

constexpr std::string_view kGroup = "Desktop Entry";
constexpr std::string_view kSuffix = ".desktop";
// Entries with every translation of their name run to some tens of kilobytes.
constexpr std::size_t kMaxEntryBytes = 1024 * 1024;

// The words of an Exec= value: separated by unquoted blanks; inside double
// quotes a backslash takes the next character literally.
std::vector<std::string> words(std::string_view exec) {
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) out.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '"') {
                quoted = true;
            } else {
                word += c;
            }
        }
    }
    if (inWord) out.push_back(std::move(word));
    return out;
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    const auto time = std::filesystem::last_write_time(folder, ec);
    if (ec) return std::nullopt;
    return time;
}

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)) {}

std::vector<std::filesystem::path> DesktopEntryIndex::standardFolders(const char* dataHome,
                                                                      const char* dataDirs,
                                                                      const char* home) {
    std::vector<std::filesystem::path> bases;
    if (dataHome && *dataHome == '/') {
        bases.emplace_back(dataHome);
    } else if (home && *home == '/') {
        bases.push_back(std::filesystem::path(home) / ".local/share");
    }
    const std::string_view dirs =
        dataDirs && *dataDirs ? std::string_view(dataDirs) : "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= dirs.size();) {
        auto end = dirs.find(':', start);
        if (end == std::string_view::npos) end = dirs.size();
        const auto dir = dirs.substr(start, end - start);
        if (dir.starts_with('/')) bases.emplace_back(dir);
        start = end + 1;
    }
    std::vector<std::filesystem::path> folders;
    for (const auto& base : bases) {
        auto folder = (base / "applications").lexically_normal();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

std::optional<std::string> DesktopEntryIndex::programOfExec(std::string_view exec) {
    const auto argv = words(exec);
    auto word = argv.begin();
    if (word != argv.end() && baseName(*word) == "env") {
        ++word;
        while (word != argv.end() &&
               (word->find('=') != std::string::npos || word->starts_with('-'))) {
            ++word;
        }
    }
    if (word == argv.end() || word->starts_with('%')) return std::nullopt;
    auto program = baseName(*word);
    if (program.empty() || program == "flatpak") return std::nullopt;
    return program;
}

std::optional<std::string> DesktopEntryIndex::idForProgram(std::string_view programName) const {
    const auto found = idByProgram_.find(std::string(programName));
    if (found == idByProgram_.end()) return std::nullopt;
    return found->second;
}

bool DesktopEntryIndex::hasId(std::string_view id) const {
    return ids_.contains(std::string(id));
}

void DesktopEntryIndex::refresh() {
    if (!read_ || changedSinceRead()) read();
}

bool DesktopEntryIndex::changedSinceRead() const {
    return std::any_of(stamps_.begin(), stamps_.end(),
                       [](const Stamp& s) { return modified(s.folder) != s.modified; });
}

void DesktopEntryIndex::read() {
    read_ = true;
    stamps_.clear();
    idByProgram_.clear();
    ids_.clear();
    std::unordered_set<std::string> seenIds;
    std::vector<Entry> entries;
    for (const auto& folder : folders_) {
        stamps_.push_back({folder, modified(folder)});
        if (stamps_.back().modified) readFolder(folder, seenIds, entries);
    }
    // Entries shown in menus first; stable, so precedence and id order hold
    // within each kind.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const Entry& e) { return e.shownInMenus; });
    for (auto& entry : entries) {
        for (auto& program : entry.programs) idByProgram_.try_emplace(std::move(program), entry.id);
        ids_.insert(std::move(entry.id));
    }
}

void DesktopEntryIndex::readFolder(const std::filesystem::path& folder,
                                   std::unordered_set<std::string>& seenIds,
                                   std::vector<Entry>& entries) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && walk != std::filesystem::recursive_directory_iterator(); walk.increment(ec)) {
        const auto& path = walk->path();
        std::error_code typeError;
        if (walk->is_directory(typeError)) {
            // A file added to a subfolder changes that subfolder only.
            stamps_.push_back({path, modified(path)});
        } else if (path.filename().string().ends_with(kSuffix) &&
                   walk->is_regular_file(typeError)) {
            files.push_back(path.lexically_relative(folder));
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& relative : files) {
        auto id = relative.generic_string();
        id.resize(id.size() - kSuffix.size());
        std::replace(id.begin(), id.end(), '/', '-');
        if (!seenIds.insert(id).second) continue;  // shadowed by an earlier folder
        const auto file = KeyFile::parse(TextFile::read(folder / relative, kMaxEntryBytes));
        // A hidden entry counts as deleted, and still shadows later ones.
        if (file.value(kGroup, "Hidden") == "true") continue;
        if (file.value(kGroup, "Type") != "Application") continue;
        Entry entry{id, {}, file.value(kGroup, "NoDisplay") != "true"};
        if (const auto exec = file.value(kGroup, "Exec")) {
            if (auto program = programOfExec(*exec)) entry.programs.push_back(std::move(*program));
        }
        if (const auto tryExec = file.value(kGroup, "TryExec")) {
            auto program = baseName(*tryExec);
            if (!program.empty()) entry.programs.push_back(std::move(program));
        }
        entries.push_back(std::move(entry));
    }
}

}  // namespace corvane
