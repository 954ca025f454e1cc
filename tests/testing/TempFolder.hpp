#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/ScratchFolder.hpp"

namespace corvane::testing {

// A fresh folder for one test, removed with everything in it afterwards.
// A test cannot go on without it, so failing to make one ends the program.
class TempFolder : public ScratchFolder {
  public:
    TempFolder() : ScratchFolder("corvane-test") {
        if (path().empty()) std::abort();
    }

    std::filesystem::path operator/(const std::string& name) const { return path() / name; }
};

}  // namespace corvane::testing
