#pragma once

#include "events/NotificationCenter.hpp"
#include "platform/ScreenSession.hpp"
#include "support/Clock.hpp"
#include "support/Signal.hpp"

namespace corvane {

class Localization;

// What the person watching a demo wants to read beside the application's
// own lines: each change of the phone's proximity with its signal, the
// phone lost and how long it had been silent, the outcome of each check of
// its rotating code, and the simulated session locking and unlocking.
class DemoNarration {
  public:
    DemoNarration(NotificationCenter& center, const Clock& clock, ScreenSession& screen,
                  const Localization& localization);
    DemoNarration(const DemoNarration&) = delete;
    DemoNarration& operator=(const DemoNarration&) = delete;

  private:
    const Clock& clock_;
    MonoTime lastHeard_;
    Subscription transitions_;
    Subscription readings_;
    Subscription lost_;
    Subscription verified_;
    Connection screen_;
};

}  // namespace corvane
