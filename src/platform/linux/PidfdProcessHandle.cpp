#include "platform/linux/PidfdProcessHandle.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane {

std::unique_ptr<ProcessHandle> PidfdProcessHandle::open(int pid) {
#if defined(SYS_pidfd_open)
    if (pid <= 0) return nullptr;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return nullptr;
    return std::unique_ptr<ProcessHandle>(new PidfdProcessHandle(fd));
#else
    (void)pid;
    return nullptr;
#endif
}

PidfdProcessHandle::~PidfdProcessHandle() {
    ::close(fd_);
}

bool PidfdProcessHandle::kill() {
#if defined(SYS_pidfd_send_signal)
    return ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0) == 0;
#else
    return false;
#endif
}

}  // namespace corvane
