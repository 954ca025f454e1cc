#include "lock/AutoLockSettings.hpp"

#include <cmath>

#include "support/Preferences.hpp"

namespace corvane {

AutoLockSettings::AutoLockSettings(Preferences& defaults)
    : defaults_(defaults),
      lockDelaySeconds_(defaults.doubleValue(lockDelaySecondsKey, defaultLockDelaySeconds)),
      pauseDuringCallsEnabled_(defaults.boolValue(pauseDuringCallsKey, defaultPauseDuringCalls)) {}

void AutoLockSettings::setLockDelaySeconds(double seconds) {
    if (!std::isfinite(seconds)) return;
    lockDelaySeconds_ = seconds;
    defaults_.set(lockDelaySecondsKey, seconds);
    changed_.emit();
}

void AutoLockSettings::setPauseDuringCallsEnabled(bool enabled) {
    pauseDuringCallsEnabled_ = enabled;
    defaults_.set(pauseDuringCallsKey, enabled);
    changed_.emit();
}

}  // namespace corvane
