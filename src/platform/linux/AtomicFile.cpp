#include "platform/linux/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/Log.hpp"

namespace corvane {

namespace {

bool fail(const std::filesystem::path& path, const char* step) {
    logLine(std::string("AtomicFile: no se pudo escribir ") + path.string() + " -- " + step + ": " +
            std::strerror(errno));
    return false;
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void syncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::filesystem::path AtomicFile::temporaryPath(const std::filesystem::path& path) {
    auto tmp = path;
    tmp += ".tmp";
    return tmp;
}

void AtomicFile::removeLeftovers(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(temporaryPath(path), ignored);
}

bool AtomicFile::write(const std::filesystem::path& path, std::string_view content) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        errno = ec.value();
        return fail(path, "crear carpeta");
    }
    const auto tmp = temporaryPath(path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail(path, "abrir temporal");
    // An existing temporary file keeps its old mode through O_CREAT.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    if (::close(fd) != 0 || !written) {
        errno = written ? errno : savedErrno;
        ::unlink(tmp.c_str());
        return fail(path, "escribir temporal");
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(tmp.c_str());
        errno = renameErrno;
        return fail(path, "renombrar");
    }
    syncFolder(path.parent_path());
    return true;
}

}  // namespace corvane
