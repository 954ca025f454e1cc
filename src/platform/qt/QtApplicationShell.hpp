#pragma once

#include "platform/ApplicationShell.hpp"

namespace corvane {

// The process as a Qt application: ending it goes through the termination
// policy, so only the tray's quit action (after close protection) ends it.
class QtApplicationShell final : public ApplicationShell {
  public:
    void becomeAccessory() override;
    void setTerminationPolicy(TerminationPolicy policy) override { policy_ = std::move(policy); }
    void requestTermination() override;

  private:
    TerminationPolicy policy_;
};

}  // namespace corvane
