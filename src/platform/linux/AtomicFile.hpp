#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// Replaces a file so that a reader, or a process that died half-way, sees
// either the old content or the new one and never a mix: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the old one. The file gets mode 0600.
class AtomicFile {
  public:
    // Returns false (with one log line saying why) when any step fails; the
    // old file is then untouched.
    static bool write(const std::filesystem::path& path, std::string_view content);

    // The temporary file's name for `path`; leftovers of an interrupted write
    // carry this name and are removed by `removeLeftovers`.
    static std::filesystem::path temporaryPath(const std::filesystem::path& path);
    static void removeLeftovers(const std::filesystem::path& path);
};

}  // namespace corvane
