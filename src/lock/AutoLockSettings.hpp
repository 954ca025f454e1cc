#pragma once

#include <functional>
#include <string_view>

#include "support/Signal.hpp"

namespace corvane {

class Preferences;

// The two user settings that shape auto-lock: how long the countdown runs
// before the lock and whether a call in progress holds the lock back. Read
// once from the preferences; a missing value, or one of another type, is
// the default and is not written back. Setters write through at once and
// tell the observers. Main thread only.
class AutoLockSettings {
  public:
    static constexpr std::string_view lockDelaySecondsKey = "corvane.autolock.warningSeconds";
    static constexpr std::string_view pauseDuringCallsKey = "corvane.autolock.pauseDuringCalls";
    static constexpr double defaultLockDelaySeconds = 4.0;
    static constexpr bool defaultPauseDuringCalls = true;

    explicit AutoLockSettings(Preferences& defaults);
    AutoLockSettings(const AutoLockSettings&) = delete;
    AutoLockSettings& operator=(const AutoLockSettings&) = delete;

    double lockDelaySeconds() const { return lockDelaySeconds_; }
    bool pauseDuringCallsEnabled() const { return pauseDuringCallsEnabled_; }

    // A delay that is not a finite number is refused (nothing changes): the
    // preferences file could not hold it.
    void setLockDelaySeconds(double seconds);
    void setPauseDuringCallsEnabled(bool enabled);

    // Called after every change made through the setters.
    [[nodiscard]] Connection observe(std::function<void()> observer) {
        return changed_.connect(std::move(observer));
    }

  private:
    Preferences& defaults_;
    double lockDelaySeconds_;
    bool pauseDuringCallsEnabled_;
    Signal<> changed_;
};

}  // namespace corvane
