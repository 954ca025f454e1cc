#include "support/PreferencesStore.hpp"

#include <cstdlib>

namespace corvane {

PreferencesStore::PreferencesStore(std::filesystem::path folder)
    : folder_(std::move(folder)),
      standard_(std::make_unique<Preferences>(folder_ / "preferences.json")) {}

std::filesystem::path PreferencesStore::defaultFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "corvane";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "corvane";
}

std::string PreferencesStore::fileNameForSuite(std::string_view name) {
    std::string file;
    for (const char c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        file.push_back(safe ? c : '_');
    }
    if (file.empty() || file.front() == '.') file.insert(file.begin(), '_');
    return file + ".json";
}

Preferences& PreferencesStore::suite(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = suites_.find(name);
    if (it == suites_.end()) {
        it = suites_
                 .emplace(std::string(name),
                          std::make_unique<Preferences>(folder_ / fileNameForSuite(name)))
                 .first;
    }
    return *it->second;
}

}  // namespace corvane
