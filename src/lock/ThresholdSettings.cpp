#include "lock/ThresholdSettings.hpp"

#include "support/Preferences.hpp"

namespace corvane {

ThresholdSettings::ThresholdSettings(Preferences& defaults)
    : defaults_(defaults),
      requirePasswordToChange_(defaults.boolValue(requirePasswordKey, false)) {}

void ThresholdSettings::setRequirePasswordToChange(bool required) {
    requirePasswordToChange_ = required;
    defaults_.set(requirePasswordKey, required);
    changed_.emit(required);
}

}  // namespace corvane
