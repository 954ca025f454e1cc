#include "platform/linux/TextFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace corvane {

std::string TextFile::read(const std::filesystem::path& file, std::size_t limit) {
    // Plain read(2): files under /proc report a size of zero, and a stream
    // costs more than the few hundred bytes most reads here return. A pipe
    // planted among the files must not hang the walk: non-blocking.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - text.size()));
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace corvane
