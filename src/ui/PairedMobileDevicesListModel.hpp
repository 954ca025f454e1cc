#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/NotificationCenter.hpp"
#include "platform/Prompts.hpp"
#include "service/PairedMobileDevice.hpp"
#include "support/Signal.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class Localization;
class MacDeviceConfigService;
class Preferences;

// The account's phones as the main window lists them, with the two changes
// the list offers: follow this phone instead, or delete it. Which phone is
// the paired one comes from the configuration's cache, so the mark moves
// only once the service says so (the change polls it at once).
//
// One change runs at a time: a second click, on any phone, while a request
// is on its way does nothing. A change that fails leaves the list as it was
// and says why in `errorText`; one that succeeds loads the list again.
// Main thread only.
class PairedMobileDevicesListModel {
  public:
    struct Collaborators {
        NotificationCenter& notifications;
        Preferences& defaults;
        const Localization& localization;
        MacDeviceConfigService& config;
    };

    explicit PairedMobileDevicesListModel(Collaborators collaborators);
    PairedMobileDevicesListModel(const PairedMobileDevicesListModel&) = delete;
    PairedMobileDevicesListModel& operator=(const PairedMobileDevicesListModel&) = delete;

    const std::vector<PairedMobileDevice>& mobiles() const { return mobiles_; }
    bool loading() const { return loading_; }
    // The phone whose change is on its way.
    std::optional<std::int64_t> workingId() const { return workingId_; }
    // Why the last change failed, in the user's language; empty otherwise.
    const std::string& errorText() const { return errorText_; }

    // The phone this desktop follows, as the last configuration named it.
    bool isPaired(const PairedMobileDevice& phone) const;
    // That phone's record in the list; none when the list does not hold it.
    std::optional<PairedMobileDevice> pairedMobile() const;

    // Fires after any of the above changed.
    Signal<> changed;

    // Asks the service for the list and drops the last error. A list that a
    // newer load overtook is dropped, so a slow answer never brings back
    // phones already gone.
    void load();
    // Forgets the list (a logout): the next user must not see this one's
    // phones, and a load still on its way is dropped.
    void clear();
    // Makes this desktop follow the phone. The paired phone, an unknown id
    // or a change already running: nothing happens.
    void useThis(std::int64_t id);
    // The question to ask before `remove`: deleting cannot be undone, and
    // the phone must be named since the list may hold two alike.
    Prompts::Alert deleteQuestion(const PairedMobileDevice& phone) const;
    // Deletes the phone from the account (ask the user first). An unknown
    // id or a change already running: nothing happens.
    void remove(std::int64_t id);

  private:
    enum class Change { useThis, remove };
    const PairedMobileDevice* find(std::int64_t id) const;
    void start(Change change, std::int64_t id);
    void finished(Change change, bool answered);

    Collaborators c_;
    std::vector<PairedMobileDevice> mobiles_;
    bool loading_ = false;
    std::optional<std::int64_t> workingId_;
    std::string errorText_;
    std::uint64_t newestLoad_ = 0;
    Subscription pairedUUID_;
    WeakGuard guard_;
};

}  // namespace corvane
