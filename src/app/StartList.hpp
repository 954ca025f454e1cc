#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// One subsystem's place in a start sequence. Each subsystem guards its own
// start against running twice; the sequence runs every step on every call.
struct StartStep {
    // Receives the application's target type; most steps ignore it.
    std::function<void(const std::string& targetType)> start;
    // When set, the step is logged by this name just before it runs.
    std::string loggedAs = {};
};

// The steps in the order they run. The composition root fills it once; a
// subsystem joins the sequence with one entry at its place.
using StartList = std::vector<StartStep>;

}  // namespace corvane
