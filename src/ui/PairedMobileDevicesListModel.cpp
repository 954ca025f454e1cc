/*
 * Holds the account's phone list for the main window and runs at most one change request at a
 * time. load fetches the list asynchronously and uses a counter to discard overtaken answers.
 * useThis and remove go through start, which records workingId_ and sends the request. finished
 * clears workingId_ and then either reloads the list or sets a localized error. The paired mark is
 * worked out on demand from the UUID cached in preferences, and a UUID-change notification only
 * emits changed so the view asks again. Every state change ends in a changed emission.
 */
#include "ui/PairedMobileDevicesListModel.hpp"

#include <algorithm>

#include "events/NotificationNames.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "support/Localization.hpp"
#include "support/Preferences.hpp"

namespace corvane {

PairedMobileDevicesListModel::PairedMobileDevicesListModel(Collaborators collaborators)
    : c_(collaborators) {
    // The mark follows the configuration, whichever way it changed.
    pairedUUID_ = c_.notifications.subscribe(notification::peripheralUUIDChanged,
                                             [this](const Notification&) { changed.emit(); });
}

bool PairedMobileDevicesListModel::isPaired(const PairedMobileDevice& phone) const {
    const auto uuid = c_.defaults.optionalString(MacDeviceConfigService::cachedPeripheralUUIDKey);
    // An empty cached UUID counts as none, so a phone whose own UUID is empty is never marked as
    // paired.
    return uuid && !uuid->empty() && *uuid == phone.blePeripheralUUID;
}

std::optional<PairedMobileDevice> PairedMobileDevicesListModel::pairedMobile() const {
    // Returns a copy of the first matching record; if the list holds the paired UUID twice, the
    // first one wins.
    const auto it = std::ranges::find_if(
        mobiles_, [this](const PairedMobileDevice& phone) { return isPaired(phone); });
    if (it == mobiles_.end()) return std::nullopt;
    return *it;
}

const PairedMobileDevice* PairedMobileDevicesListModel::find(std::int64_t id) const {
    const auto it =
        std::ranges::find_if(mobiles_, [id](const PairedMobileDevice& p) { return p.id == id; });
    // The pointer points into mobiles_ and is good only until the list is replaced or cleared.
    return it == mobiles_.end() ? nullptr : &*it;
}

void PairedMobileDevicesListModel::load() {
    const std::uint64_t load = ++newestLoad_;
    // The running load and the cleared error are published before the request goes out, so the
    // view can show them at once.
    loading_ = true;
    errorText_.clear();
    changed.emit();
    c_.config.listMobiles(guard_([this, load](std::vector<PairedMobileDevice> phones) {
        // An answer for load 2 that arrives after load 3 started, or after clear, is ignored;
        // loading_ then stays as the newest call set it.
        if (load != newestLoad_) return;
        mobiles_ = std::move(phones);
        loading_ = false;
        changed.emit();
    }));
}

void PairedMobileDevicesListModel::clear() {
    // Bumping the counter without loading makes any pending answer fail the check in load, so the
    // list stays empty.
    ++newestLoad_;
    mobiles_.clear();
    loading_ = false;
    errorText_.clear();
    changed.emit();
}

void PairedMobileDevicesListModel::useThis(std::int64_t id) {
    const auto* phone = find(id);
    // Asking to follow the phone that is already paired sends nothing.
    if (!phone || isPaired(*phone)) return;
    start(Change::useThis, id);
}

Prompts::Alert PairedMobileDevicesListModel::deleteQuestion(const PairedMobileDevice& phone) const {
    const auto& l10n = c_.localization;
    return {l10n.text(L10nKey("mobiles.delete_confirm.title")),
            phone.displayName() + "\n\n" + l10n.text(L10nKey("mobiles.delete_confirm.body")),
            l10n.text(L10nKey("mobiles.delete_confirm.delete")),
            l10n.text(L10nKey("closeprotection.prompt.cancel"))};
}

void PairedMobileDevicesListModel::remove(std::int64_t id) {
    if (!find(id)) return;
    start(Change::remove, id);
}

void PairedMobileDevicesListModel::start(Change change, std::int64_t id) {
    // A change already on its way, for any phone, turns this call into a no-op; workingId_ is the
    // single lock.
    if (workingId_) return;
    workingId_ = id;
    errorText_.clear();
    changed.emit();
    if (change == Change::useThis) {
        c_.config.setPairedMobile(
            id, guard_([this](bool answered) { finished(Change::useThis, answered); }));
        return;
    }
    // The UUID is copied now because the pointer from find may not survive until the answer, by
    // which time the list may have been reloaded.
    c_.config.deleteMobile(id, guard_([this, uuid = find(id)->blePeripheralUUID](bool answered) {
                               // Also after a refusal: the poll that follows names the phone
                               // again if the service still pairs it with this desktop.
                               if (answered) c_.config.forgetDeletedPhone(uuid);
                               finished(Change::remove, answered);
                           }));
}

void PairedMobileDevicesListModel::finished(Change change, bool answered) {
    // Cleared before the reload or the error, so a new change can start as soon as this one is
    // settled.
    workingId_.reset();
    if (answered) {
        // The service may have refused; the list and the poll that the change
        // set off show what it really holds now.
        load();
        return;
    }
    // Nothing is sent before this desktop has its device record: say that
    // rather than blame the network.
    const L10nKey why = c_.config.macDeviceId() < 1 ? L10nKey("mobiles.error.not_registered")
                        : change == Change::useThis ? L10nKey("mobiles.error.use_this")
                                                    : L10nKey("mobiles.error.delete");
    errorText_ = c_.localization.text(why);
    changed.emit();
}

}  // namespace corvane
