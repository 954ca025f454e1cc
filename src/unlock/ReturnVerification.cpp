/*
 * Watches proximity notifications and, when the phone comes back near after being away or lost,
 * asks the BLE central to verify its rotating code. Verification is posted to the run loop rather
 * than run inside the notification. The central's answer is announced as an authCheckCompleted
 * notification carrying the authenticated flag and, if given, a reason.
 */
#include "unlock/ReturnVerification.hpp"

#include "events/NotificationNames.hpp"
#include "proximity/BLECentralService.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

void ReturnVerification::start() {
    // Guards against a second subscription, which would verify twice per return.
    if (started_) return;
    started_ = true;
    subscription_ = notifications_.subscribe(
        notification::proximityChanged, [this](const Notification& n) { proximityChanged(n); });
}

void ReturnVerification::proximityChanged(const Notification& notification) {
    const auto state = notification.payload.stateValue(payload::state);
    if (state == ProximityState::away || state == ProximityState::lost) wasAway_ = true;
    // Example: near, away, near triggers one verification. A further near does not, because
    // wasAway_ was reset; near at startup without a prior away never verifies.
    if (state != ProximityState::near || !wasAway_) return;
    wasAway_ = false;
    // Not inside the central's own announcement: it has not finished
    // updating its state yet.
    loop_.post(guard_([this] { verify(); }));
}

void ReturnVerification::verify() {
    central_.verifyRotatingCode(guard_([this](bool ok, std::optional<std::string> reason) {
        NotificationPayload outcome;
        outcome.set(payload::authenticated, ok);
        if (reason) outcome.set(payload::reason, *reason);
        notifications_.post(notification::authCheckCompleted, this, outcome);
    }));
}

}  // namespace corvane
