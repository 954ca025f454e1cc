#pragma once

#include <algorithm>

#include "platform/RunningInstances.hpp"

namespace corvane {

// A scripted process table: `others` are the copies that appear to run,
// `terminated` records every force-termination asked for.
class SimRunningInstances final : public RunningInstances {
public:
    std::optional<std::string> programIdentity = std::string("corvane (simulated)");
    int pid = 4242;
    std::vector<int> others;
    std::vector<int> terminated;

    std::optional<std::string> identity() const override { return programIdentity; }
    int ownPid() const override { return pid; }
    std::vector<int> otherInstances() const override { return others; }
    bool forceTerminate(int target) override {
        terminated.push_back(target);
        return std::erase(others, target) > 0;
    }
};

}  // namespace corvane
