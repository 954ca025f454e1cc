#pragma once

#include <optional>
#include <string>

#include "events/ProximityState.hpp"
#include "service/PairedMobileDevice.hpp"
#include "support/Time.hpp"

namespace corvane {

class Localization;

// The texts the tray and the phone detail show about the paired phone, in
// the user's language.
class PhoneStatusText {
  public:
    // A phone that has said nothing for this long is shown as stale. The
    // phone reports its status when its app runs or the system lets it
    // refresh in the background, which on a phone left alone is at best a
    // few times an hour; past an hour the battery figure is no longer worth
    // trusting, while a shorter limit would flag a healthy phone.
    static constexpr Duration staleAfter = std::chrono::hours(1);

    explicit PhoneStatusText(const Localization& localization) : l10n_(localization) {}

    // "<phone's name>: <state>", with the generic presence label when no
    // phone is known; an absent state reads as unknown.
    std::string presenceTitle(const std::optional<PairedMobileDevice>& phone,
                              std::optional<ProximityState> state) const;
    // "Battery: 80% ⚡"; none without a phone or a known level.
    std::optional<std::string> batteryText(const std::optional<PairedMobileDevice>& phone) const;
    // The same without its label: "80% ⚡".
    static std::optional<std::string> batteryLevelText(const PairedMobileDevice& phone);
    // "Updated 5 min ago"; none when the phone never reported or its stamp
    // cannot be read.
    std::optional<std::string> updatedText(const PairedMobileDevice& phone, WallTime now) const;
    // "5 min ago" in short units, whole units cut down; a negative age (a
    // phone whose clock runs ahead) reads as 0 s.
    std::string ageText(Duration age) const;

    // Older than `staleAfter`. A phone without a readable stamp is not
    // called stale: nothing says how old its figures are.
    static bool isStale(const PairedMobileDevice& phone, WallTime now);

  private:
    const Localization& l10n_;
};

}  // namespace corvane
