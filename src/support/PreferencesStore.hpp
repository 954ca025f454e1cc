#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "support/Preferences.hpp"

namespace corvane {

// The standard preferences and the named suites, one file each in one
// folder: "preferences.json" for the standard suite, "<suite>.json" for a
// named one (the widget's "group.com.brindlewave.corvane.shared"). Each suite
// is opened once per store, so every writer in the process shares it.
class PreferencesStore {
  public:
    explicit PreferencesStore(std::filesystem::path folder);

    // $XDG_CONFIG_HOME/corvane, else ~/.config/corvane.
    static std::filesystem::path defaultFolder();

    Preferences& standard() { return *standard_; }
    // A suite name that could escape the folder (a separator, a leading dot)
    // maps to a sanitised file name.
    Preferences& suite(std::string_view name);
    const std::filesystem::path& folder() const { return folder_; }

    static std::string fileNameForSuite(std::string_view name);

  private:
    std::filesystem::path folder_;
    std::unique_ptr<Preferences> standard_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Preferences>, std::less<>> suites_;
};

}  // namespace corvane
