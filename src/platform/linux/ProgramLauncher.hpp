#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Starts a desktop program the user asked for and lets it run on its own.
class ProgramLauncher {
  public:
    virtual ~ProgramLauncher() = default;
    // `argv[0]` is the program's absolute path; the arguments reach it as
    // they are, never through a shell. Returns the child's process id, or
    // none when it could not be started.
    virtual std::optional<int> launch(const std::vector<std::string>& argv) = 0;
};

}  // namespace corvane
