#pragma once

#include <functional>
#include <string_view>

#include "service/ThresholdsClient.hpp"
#include "support/Signal.hpp"

namespace corvane {

class Preferences;

// Whether a threshold change made on this computer must be confirmed with
// the close-protection password. Read once from the preferences (absent,
// or of another type, is off); every assignment is written at once and
// told to the observers, also one that keeps the value. The thresholds
// upload reads the same key at each change. Main thread only.
class ThresholdSettings {
  public:
    static constexpr std::string_view requirePasswordKey = ThresholdsClient::requirePasswordKey;

    explicit ThresholdSettings(Preferences& defaults);
    ThresholdSettings(const ThresholdSettings&) = delete;
    ThresholdSettings& operator=(const ThresholdSettings&) = delete;

    bool requirePasswordToChange() const { return requirePasswordToChange_; }
    void setRequirePasswordToChange(bool required);

    // Called with the new value after every assignment.
    [[nodiscard]] Connection observe(std::function<void(bool required)> observer) {
        return changed_.connect(std::move(observer));
    }

  private:
    Preferences& defaults_;
    bool requirePasswordToChange_;
    Signal<bool> changed_;
};

}  // namespace corvane
