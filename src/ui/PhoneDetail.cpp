/*
 * Builds the phone detail's row values from one phone record. Missing strings become the dash, the
 * battery and age texts come from PhoneStatusText, and the stale hint is set only past the stale
 * limit.
 */
#include "ui/PhoneDetail.hpp"

#include "support/Localization.hpp"
#include "ui/PhoneStatusText.hpp"

namespace corvane {

namespace {

std::string orUnknown(const std::optional<std::string>& value) {
    // An empty string counts as missing, so an app version of "" also shows the dash.
    return value && !value->empty() ? *value : PhoneDetail::unknown;
}

}  // namespace

PhoneDetail PhoneDetail::of(const PairedMobileDevice& phone, const Localization& localization,
                            WallTime now) {
    const PhoneStatusText texts(localization);
    PhoneDetail detail;
    detail.name = phone.displayName();
    detail.battery = orUnknown(PhoneStatusText::batteryLevelText(phone));
    detail.appVersion = orUnknown(phone.appVersion);
    detail.systemVersion = orUnknown(phone.systemVersion);
    detail.updated = texts.updatedText(phone, now);
    if (PhoneStatusText::isStale(phone, now))
        detail.staleHint = localization.text(L10nKey("phonedetail.stale_hint"));
    return detail;
}

}  // namespace corvane
