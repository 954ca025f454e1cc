#pragma once

#include <filesystem>
#include <string>

#include "support/PreferencesStorage.hpp"

namespace corvane {

// Each suite in its own JSON file in one folder: "<suite>.json", written
// atomically with mode 0600. A suite name that could escape the folder (a
// separator, a leading dot) maps to a sanitised file name. A damaged file is
// moved aside as "<file>.corrupt-<time>" (one log line) and the suite starts
// empty.
class JsonFilePreferencesStorage final : public PreferencesStorage {
  public:
    explicit JsonFilePreferencesStorage(std::filesystem::path folder);

    // $XDG_CONFIG_HOME/corvane when that is an absolute path, else
    // $HOME/.config/corvane; the caller reads the environment.
    static std::filesystem::path defaultFolder(const char* xdgConfigHome, const char* home);
    static std::string fileNameForSuite(std::string_view suite);

    Values load(std::string_view suite) override;
    bool save(std::string_view suite, const Values& values) override;

    std::filesystem::path fileOf(std::string_view suite) const {
        return folder_ / fileNameForSuite(suite);
    }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

}  // namespace corvane
