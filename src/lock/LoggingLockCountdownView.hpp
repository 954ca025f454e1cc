#pragma once

#include <optional>

#include "lock/LockCountdownView.hpp"

namespace corvane {

// The countdown panel of a machine without a display: one log line when the
// number shown changes ("LockCountdownHUD: 4") and one when it goes away.
class LoggingLockCountdownView final : public LockCountdownView {
  public:
    void show(int secondsShown) override;
    void hide() override;

  private:
    std::optional<int> shown_;
};

}  // namespace corvane
