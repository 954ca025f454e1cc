#pragma once

#include <optional>
#include <string>

#include "support/Signal.hpp"

namespace corvane {

// What the lock popover shows: the presence line, the phone's battery and
// the supervision switch. `changed` fires once per setter call that changes
// something, after the change; the popover reads all three again then (they
// are one small block of the popover).
class MenuBarPopoverState {
  public:
    const std::string& presenceTitle() const { return presenceTitle_; }
    const std::optional<std::string>& batteryText() const { return batteryText_; }
    bool supervisionEnabled() const { return supervisionEnabled_; }

    void setPresenceTitle(std::string title) { assign(presenceTitle_, std::move(title)); }
    void setBatteryText(std::optional<std::string> text) { assign(batteryText_, std::move(text)); }
    void setSupervisionEnabled(bool enabled) { assign(supervisionEnabled_, enabled); }

    Signal<> changed;

  private:
    template <typename T>
    void assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        changed.emit();
    }

    std::string presenceTitle_;
    std::optional<std::string> batteryText_;
    bool supervisionEnabled_ = false;
};

}  // namespace corvane
