#pragma once

#include <optional>
#include <string>

#include "service/PairedMobileDevice.hpp"
#include "support/Time.hpp"

namespace corvane {

class Localization;

// What the phone detail shows, in the user's language: the phone's name,
// one value per row (battery, app version, system version; a dash when the
// phone never said), the age of those figures and, past the stale limit, a
// hint not to trust them.
struct PhoneDetail {
    static constexpr const char* unknown = "—";

    std::string name;
    std::string battery;
    std::string appVersion;
    std::string systemVersion;
    // "Updated 5 min ago"; none when the phone's stamp is missing or unreadable.
    std::optional<std::string> updated;
    std::optional<std::string> staleHint;

    static PhoneDetail of(const PairedMobileDevice& phone, const Localization& localization,
                          WallTime now);

    friend bool operator==(const PhoneDetail&, const PhoneDetail&) = default;
};

}  // namespace corvane
