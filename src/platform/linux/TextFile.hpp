#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace corvane {

// Small text files read whole: the files of /proc, desktop entries.
class TextFile {
  public:
    // The file's bytes, empty when it cannot be read. At most `limit` bytes,
    // so a damaged or hostile file cannot balloon a walk.
    static std::string read(const std::filesystem::path& file, std::size_t limit = 64 * 1024);
};

}  // namespace corvane
