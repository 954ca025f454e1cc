#pragma once

#include "support/L10nKey.hpp"

namespace corvane {

// The panel that shows the countdown before an automatic lock: informative
// only, it never takes the focus and lets every click through. The Qt panel
// and the headless log implement it.
class LockCountdownView {
  public:
    static constexpr L10nKey titleKey = L10nKey("autolock.countdown.title");
    // A format with one integer argument ("%d"): the whole seconds shown.
    static constexpr L10nKey secondsKey = L10nKey("autolock.countdown.seconds");

    virtual ~LockCountdownView() = default;

    // Puts the panel on screen (in front, without activating anything) or
    // keeps it there, showing this whole number of seconds. Called when the
    // countdown starts and whenever the number shown changes.
    virtual void show(int secondsShown) = 0;
    // Takes the panel off the screen; called only while it is shown.
    virtual void hide() = 0;
};

}  // namespace corvane
