#pragma once

#include "platform/ApplicationShell.hpp"

namespace corvane {

class SimApplicationShell final : public ApplicationShell {
public:
    bool accessory = false;
    bool terminated = false;
    int refusedTerminations = 0;

    void becomeAccessory() override { accessory = true; }
    void setTerminationPolicy(TerminationPolicy policy) override { policy_ = std::move(policy); }
    void requestTermination() override {
        if (!policy_ || policy_()) {
            terminated = true;
        } else {
            ++refusedTerminations;
        }
    }

private:
    TerminationPolicy policy_;
};

}  // namespace corvane
