#pragma once

#include <memory>

#include "platform/linux/ProcessHandle.hpp"

namespace corvane {

// A process held by a pidfd.
class PidfdProcessHandle final : public ProcessHandle {
  public:
    // None when no process has that id, it is not ours to signal, or the
    // kernel has no pidfds: a process that cannot be pinned is left alone.
    static std::unique_ptr<ProcessHandle> open(int pid);

    ~PidfdProcessHandle() override;
    PidfdProcessHandle(const PidfdProcessHandle&) = delete;
    PidfdProcessHandle& operator=(const PidfdProcessHandle&) = delete;

    bool kill() override;

  private:
    explicit PidfdProcessHandle(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace corvane
