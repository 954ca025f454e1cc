#pragma once

#include "lock/LockCountdownView.hpp"
#include "lock/LoggingLockCountdownView.hpp"

namespace corvane {

// The countdown on the desktop's floating panel and in the log as well, so
// that the demo's log tells the whole walk away, as the scripted demo's
// does.
class LoggedCountdownPanel final : public LockCountdownView {
  public:
    explicit LoggedCountdownPanel(LockCountdownView& panel) : panel_(panel) {}

    void show(int secondsShown) override {
        log_.show(secondsShown);
        panel_.show(secondsShown);
    }
    void hide() override {
        log_.hide();
        panel_.hide();
    }

  private:
    LockCountdownView& panel_;
    LoggingLockCountdownView log_;
};

}  // namespace corvane
