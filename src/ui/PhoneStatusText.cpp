/*
 * Formats the tray's and the phone detail's texts from a phone record and localized strings.
 * Battery texts need a known level. The age text and the stale check share statusTime, which
 * parses the phone's stamp, so a missing or unreadable stamp gives no updated text and never
 * counts as stale. Age texts pick one unit and fill the count into the translation's placeholder.
 */
#include "ui/PhoneStatusText.hpp"

#include <algorithm>

#include "support/Localization.hpp"
#include "ui/StatusTimestamp.hpp"

namespace corvane {

namespace {

// Puts `argument` where the table's text has `placeholder`; a translation
// that leaves the placeholder out shows its text alone.
std::string filled(std::string format, std::string_view placeholder, const std::string& argument) {
    // Only the first occurrence is replaced; a format that holds the placeholder twice keeps the
    // second one as is.
    if (const auto at = format.find(placeholder); at != std::string::npos) {
        format.replace(at, placeholder.size(), argument);
    }
    return format;
}

std::optional<WallTime> statusTime(const PairedMobileDevice& phone) {
    return phone.statusUpdatedAt ? parseStatusTimestamp(*phone.statusUpdatedAt) : std::nullopt;
}

}  // namespace

std::string PhoneStatusText::presenceTitle(const std::optional<PairedMobileDevice>& phone,
                                           std::optional<ProximityState> state) const {
    const std::string name =
        phone ? phone->displayName() : l10n_.text(L10nKey("connection.row.presence"));
    return name + ": " + l10n_.text(displayKey(state));
}

std::optional<std::string> PhoneStatusText::batteryText(
    const std::optional<PairedMobileDevice>& phone) const {
    const auto level = phone ? batteryLevelText(*phone) : std::nullopt;
    if (!level) return std::nullopt;
    return l10n_.text(L10nKey("phonedetail.battery")) + ": " + *level;
}

std::optional<std::string> PhoneStatusText::batteryLevelText(const PairedMobileDevice& phone) {
    if (!phone.batteryLevel) return std::nullopt;
    std::string text = std::to_string(*phone.batteryLevel) + "%";
    // The charging mark appears only when the phone said it is charging; an unknown charging state
    // shows no mark.
    if (phone.isCharging.value_or(false)) text += " ⚡";
    return text;
}

std::string PhoneStatusText::ageText(Duration age) const {
    // Negative ages clamp to zero and the unit is cut down. For example, 3599 s gives 59 minutes,
    // 3600 s gives 1 hour, and 90000 s gives 1 day.
    const auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::max(age, Duration::zero())).count();
    if (secs < 60)
        return filled(l10n_.text(L10nKey("phonedetail.age.seconds")), "%d", std::to_string(secs));
    if (secs < 3600) {
        return filled(l10n_.text(L10nKey("phonedetail.age.minutes")), "%d",
                      std::to_string(secs / 60));
    }
    if (secs < 86400) {
        return filled(l10n_.text(L10nKey("phonedetail.age.hours")), "%d",
                      std::to_string(secs / 3600));
    }
    return filled(l10n_.text(L10nKey("phonedetail.age.days")), "%d", std::to_string(secs / 86400));
}

std::optional<std::string> PhoneStatusText::updatedText(const PairedMobileDevice& phone,
                                                        WallTime now) const {
    const auto at = statusTime(phone);
    if (!at) return std::nullopt;
    // The updated text uses "%@" as its placeholder, while the age texts use "%d"; the age is
    // measured from now back to the stamp.
    return filled(l10n_.text(L10nKey("phonedetail.updated_at")), "%@", ageText(now - *at));
}

bool PhoneStatusText::isStale(const PairedMobileDevice& phone, WallTime now) {
    const auto at = statusTime(phone);
    // The test is strictly greater, so a stamp exactly one hour old is not yet stale.
    return at && now - *at > staleAfter;
}

}  // namespace corvane
