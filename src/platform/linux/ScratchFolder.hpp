#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane {

// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes. `path()` is empty when no folder
// could be made.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix = "corvane") {
        std::string pattern = std::filesystem::temp_directory_path() / (prefix + "-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace corvane
