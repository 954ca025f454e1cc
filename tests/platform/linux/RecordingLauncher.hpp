#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/ProgramLauncher.hpp"

namespace corvane::testing {

// Notes every program it is asked to start, and starts none.
class RecordingLauncher final : public ProgramLauncher {
  public:
    std::vector<std::vector<std::string>> launched;

    std::optional<int> launch(const std::vector<std::string>& argv) override {
        launched.push_back(argv);
        return 4242;
    }
};

}  // namespace corvane::testing
