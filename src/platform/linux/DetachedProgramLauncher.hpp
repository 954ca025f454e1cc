#pragma once

#include "platform/linux/ProgramLauncher.hpp"

namespace corvane {

// posix_spawn in a session of its own, with no standard streams of ours and
// none of our file descriptors, so that the program outlives us and ignores
// our terminal. A thread of its own waits for the program to end, so it never
// lingers as a zombie however long it runs.
class DetachedProgramLauncher final : public ProgramLauncher {
  public:
    std::optional<int> launch(const std::vector<std::string>& argv) override;
};

}  // namespace corvane
