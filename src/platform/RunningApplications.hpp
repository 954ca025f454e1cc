#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// The applications the user is running, each named by its application id
// (on Linux a Flatpak id, a desktop-file id or, failing both, the
// executable's name). Read only when asked; nothing scans in the background.
class RunningApplications {
  public:
    // The ids in no particular order, duplicates removed; empty when the
    // processes cannot be read. Answered later, on the main run loop.
    using Answer = std::function<void(std::vector<std::string> applicationIds)>;

    virtual ~RunningApplications() = default;
    virtual void list(Answer answer) = 0;
};

}  // namespace corvane
