#include "platform/linux/JsonFilePreferencesStorage.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/linux/AtomicFile.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buffer).str();
}

std::filesystem::path asidePath(const std::filesystem::path& file) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    auto aside = file;
    aside += ".corrupt-" + std::to_string(stamp);
    return aside;
}

}  // namespace

JsonFilePreferencesStorage::JsonFilePreferencesStorage(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

std::filesystem::path JsonFilePreferencesStorage::defaultFolder(const char* xdgConfigHome,
                                                                const char* home) {
    if (xdgConfigHome != nullptr && *xdgConfigHome == '/') {
        return std::filesystem::path(xdgConfigHome) / "corvane";
    }
    return std::filesystem::path(home != nullptr && *home ? home : ".") / ".config" / "corvane";
}

std::string JsonFilePreferencesStorage::fileNameForSuite(std::string_view suite) {
    std::string file;
    for (const char c : suite) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        file.push_back(safe ? c : '_');
    }
    if (file.empty() || file.front() == '.') file.insert(file.begin(), '_');
    return file + ".json";
}

PreferencesStorage::Values JsonFilePreferencesStorage::load(std::string_view suite) {
    const auto file = fileOf(suite);
    // A temporary file left by an interrupted write never held the only
    // copy of anything: the old file is intact beside it.
    AtomicFile::removeLeftovers(file);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    if (const auto text = readWholeFile(file)) {
        if (auto values = PreferencesCodec::decode(*text)) return std::move(*values);
    }
    const auto aside = asidePath(file);
    std::filesystem::rename(file, aside, ec);
    logLine("Preferences: archivo de preferencias dañado, se aparta y se empieza vacío -- " +
            file.string() + " -> " + (ec ? std::string("(no se pudo mover)") : aside.string()));
    return {};
}

bool JsonFilePreferencesStorage::save(std::string_view suite, const Values& values) {
    return AtomicFile::write(fileOf(suite), PreferencesCodec::encode(values));
}

}  // namespace corvane
