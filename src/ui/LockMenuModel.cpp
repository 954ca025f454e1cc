/*
 * Keeps the tray's lock item in step with the app. start fills the popover state, subscribes to
 * the proximity, paired-phone and supervision notifications, and runs a first lookup of the paired
 * phone. Each handler rewrites the state through setters that fire only on a real change. The
 * phone record comes from the account list, which arrives asynchronously, so a counter discards
 * any list that a later refresh overtook. The popover's actions go straight to the configuration
 * service, the lock target, the host and close protection.
 */
#include "ui/LockMenuModel.hpp"

#include "events/NotificationNames.hpp"
#include "lock/CloseProtection.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/RemoteRequestTarget.hpp"
#include "support/Preferences.hpp"
#include "ui/LockPopoverHost.hpp"

namespace corvane {

LockMenuModel::LockMenuModel(Collaborators collaborators)
    : c_(collaborators), texts_(collaborators.localization) {}

void LockMenuModel::start() {
    // Later calls return here, so the subscriptions and the first lookup are made only once.
    if (started_) return;
    started_ = true;
    // Written before any notification arrives so the popover has a title at once. With no phone
    // and no state yet, it shows the generic label with the unknown state.
    popoverState_.setPresenceTitle(texts_.presenceTitle(pairedMobile_, lastProximityState_));
    popoverState_.setSupervisionEnabled(c_.config.cachedSupervisionEnabled());
    proximity_ =
        c_.notifications.subscribe(notification::proximityChanged,
                                   [this](const Notification& n) { handleProximityChanged(n); });
    pairedUUID_ = c_.notifications.subscribe(notification::peripheralUUIDChanged,
                                             [this](const Notification&) { refreshPairedPhone(); });
    supervision_ = c_.notifications.subscribe(
        notification::supervisionConfigChanged, [this](const Notification&) {
            popoverState_.setSupervisionEnabled(c_.config.cachedSupervisionEnabled());
        });
    // Looks the phone up at once rather than waiting for the first UUID notification.
    refreshPairedPhone();
}

void LockMenuModel::handleProximityChanged(const Notification& notification) {
    // The colour is taken before and after the update so that iconChanged fires only when the
    // colour changes. For example, lost to unknown stays grey and emits nothing.
    const LockIconColour before = iconColour();
    lastProximityState_ = notification.payload.stateValue(payload::state);
    popoverState_.setPresenceTitle(texts_.presenceTitle(pairedMobile_, lastProximityState_));
    if (iconColour() != before) iconChanged.emit(iconColour());
}

void LockMenuModel::refreshPairedPhone() {
    // Each call takes a fresh number. If refresh 3 is answered after refresh 4 started, it sees
    // newestRefresh_ == 4 and discards its list.
    const std::uint64_t refresh = ++newestRefresh_;
    const auto uuid = c_.defaults.optionalString(MacDeviceConfigService::cachedPeripheralUUIDKey);
    // A missing or empty cached UUID means no paired phone, and no list is requested. The counter
    // was still bumped, so a list from an earlier refresh is dropped too.
    if (!uuid || uuid->empty()) {
        pairedMobile_.reset();
        showPhone();
        return;
    }
    c_.config.listMobiles(
        guard_([this, refresh, uuid = *uuid](std::vector<PairedMobileDevice> phones) {
            if (refresh != newestRefresh_) return;
            // Reset before the search, so a list without a matching phone falls back to the
            // generic title instead of keeping an old record.
            pairedMobile_.reset();
            for (auto& phone : phones) {
                if (phone.blePeripheralUUID == uuid) {
                    pairedMobile_ = std::move(phone);
                    break;
                }
            }
            showPhone();
        }));
}

void LockMenuModel::showPhone() {
    popoverState_.setPresenceTitle(texts_.presenceTitle(pairedMobile_, lastProximityState_));
    popoverState_.setBatteryText(texts_.batteryText(pairedMobile_));
}

void LockMenuModel::toggleSupervision() {
    c_.config.setSupervisionEnabledFromMac(
        !c_.config.cachedSupervisionEnabled(), guard_([this](bool changed) {
            // A cancelled or refused switch leaves the popover as it was. On success the value is
            // read again from the cache rather than inverted.
            if (!changed) return;
            popoverState_.setSupervisionEnabled(c_.config.cachedSupervisionEnabled());
        }));
}

void LockMenuModel::lockNow() {
    c_.lock.lockNow();
}

void LockMenuModel::openMainWindow() {
    c_.host.closePopover();
    c_.host.bringMainWindowForward();
}

void LockMenuModel::quit() {
    // The popover is closed before the quit flow, which may put up the close-protection password
    // prompt.
    c_.host.closePopover();
    c_.closeProtection.requestQuit();
}

}  // namespace corvane
