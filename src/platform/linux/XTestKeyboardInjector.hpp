#pragma once

#include <atomic>
#include <string>

#include "platform/KeyboardInjector.hpp"
#include "platform/linux/WorkerThread.hpp"
#include "support/RunLoop.hpp"
#include "support/Time.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// Typing on an X11 desktop through the XTest extension: the server takes
// the events as if from the keyboard, so the locker that grabbed it gets
// them.
//
// Each request opens the display on a thread of the backend's own, types
// and closes it again, so nothing of Xlib ever blocks the main loop and a
// server that restarted in between is simply found anew. At start the
// display is tried once the same way, for `canType()` and one log line.
class XTestKeyboardInjector final : public KeyboardInjector {
  public:
    // `display` is the display name (DISPLAY). `restoreDelay` is how long a
    // key given a character for the moment keeps it after the last event.
    XTestKeyboardInjector(RunLoop& loop, std::string display, Duration restoreDelay);

    bool canType() const override { return usable_; }
    std::string_view name() const override { return "XTest"; }
    void send(std::vector<KeyStroke> strokes, Completion completion) override;

  private:
    // On the worker: the display opened with XTest on it, else null after
    // logging why when that is news.
    struct Connection;
    void noteUsable(bool usable, const char* reason);

    RunLoop& loop_;
    WeakGuard guard_;
    const std::string display_;
    const Duration restoreDelay_;
    // What the last look at the display found; hopeful until then.
    std::atomic<bool> usable_{true};
    WorkerThread worker_;  // last: stopped before the rest goes
};

}  // namespace corvane
