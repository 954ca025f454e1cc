#pragma once

#include <string>
#include <vector>

#include "lock/LockCountdownView.hpp"

namespace corvane::testing {

// The countdown panel as calls on it: "4", "3", … for each number shown and
// "hidden" when it goes away.
class RecordingCountdownView final : public LockCountdownView {
  public:
    std::vector<std::string> calls;

    void show(int secondsShown) override { calls.push_back(std::to_string(secondsShown)); }
    void hide() override { calls.emplace_back("hidden"); }
};

}  // namespace corvane::testing
