#pragma once

#include <cstdint>
#include <optional>

#include "events/NotificationCenter.hpp"
#include "events/ProximityState.hpp"
#include "service/PairedMobileDevice.hpp"
#include "support/Signal.hpp"
#include "support/WeakGuard.hpp"
#include "ui/LockIconColour.hpp"
#include "ui/MenuBarPopoverState.hpp"
#include "ui/PhoneStatusText.hpp"

namespace corvane {

class CloseProtection;
class Localization;
class LockPopoverHost;
class MacDeviceConfigService;
class Preferences;
class RemoteRequestTarget;

// The tray's lock item without the toolkit: the icon's colour for the
// phone's proximity, the popover's state (presence line, battery, the
// supervision switch) kept up to date from the notifications and the
// account's phone list, and the popover's four actions. Main thread only.
class LockMenuModel {
  public:
    struct Collaborators {
        NotificationCenter& notifications;
        Preferences& defaults;
        const Localization& localization;
        MacDeviceConfigService& config;
        // Locks now, the same way a lock requested from the phone does.
        RemoteRequestTarget& lock;
        CloseProtection& closeProtection;
        LockPopoverHost& host;
    };

    explicit LockMenuModel(Collaborators collaborators);
    LockMenuModel(const LockMenuModel&) = delete;
    LockMenuModel& operator=(const LockMenuModel&) = delete;

    // Fills the popover state, starts listening and looks up the paired
    // phone. Only the first call has an effect.
    void start();

    MenuBarPopoverState& popoverState() { return popoverState_; }
    const std::optional<PairedMobileDevice>& pairedMobile() const { return pairedMobile_; }
    std::optional<ProximityState> lastProximityState() const { return lastProximityState_; }
    LockIconColour iconColour() const { return lockIconColour(lastProximityState_); }
    // The icon must be drawn again in the new colour. Fires only when the
    // colour changes: the drawing depends on nothing else, and a phone
    // whose state is announced again (or moves between the two grey
    // states) must not make the tray redraw.
    Signal<LockIconColour> iconChanged;

    // Looks the cached paired phone up in the account's list again.
    void refreshPairedPhone();

    // --- the popover's actions ---
    // Switches supervision the other way; a protected switch-off that is
    // cancelled or refused leaves the switch as it was.
    void toggleSupervision();
    void lockNow();
    void openMainWindow();
    // Closes the popover and runs the quit flow, which may ask for the
    // close-protection password.
    void quit();

  private:
    void handleProximityChanged(const Notification& notification);
    void showPhone();

    Collaborators c_;
    PhoneStatusText texts_;
    MenuBarPopoverState popoverState_;
    std::optional<PairedMobileDevice> pairedMobile_;
    std::optional<ProximityState> lastProximityState_;
    bool started_ = false;
    // A list that a newer refresh has overtaken must not bring back the
    // phone it found.
    std::uint64_t newestRefresh_ = 0;
    Subscription proximity_;
    Subscription pairedUUID_;
    Subscription supervision_;
    WeakGuard guard_;
};

}  // namespace corvane
