#pragma once

namespace corvane {

// One process, fixed when the handle is opened: whatever later takes over
// its process id, a signal sent through the handle reaches that process or
// nobody.
class ProcessHandle {
  public:
    virtual ~ProcessHandle() = default;
    // SIGKILL; false when the process has ended since the handle was opened.
    virtual bool kill() = 0;
};

}  // namespace corvane
