// What the paired phone's detail shows for the figures a phone reports,
// including the ones it never sent and a stamp that cannot be read.
#include <gtest/gtest.h>

#include "support/Localization.hpp"
#include "ui/PhoneDetail.hpp"

namespace corvane {

// Readable failures.
void PrintTo(const PhoneDetail& d, std::ostream* out) {
    // Prints an optional text in quotes, or `none` when it is absent.
    const auto opt = [](const std::optional<std::string>& s) {
        return s ? '"' + *s + '"' : "none";
    };
    *out << "{name \"" << d.name << "\", battery \"" << d.battery << "\", app \"" << d.appVersion
         << "\", system \"" << d.systemVersion << "\", updated " << opt(d.updated) << ", stale "
         << opt(d.staleHint) << "}";
}

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// 2026-12-13 10:04:05 UTC.
const WallTime kStamp =
    WallTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 13).time_since_epoch() +
             hours(10) + minutes(4) + std::chrono::seconds(5));

// `stamp` is the raw status text the phone reported. `age` is added to kStamp to give the "now"
// passed to PhoneDetail::of.
struct DetailCase {
    const char* name;
    const char* language;
    std::optional<std::int64_t> battery;
    std::optional<bool> charging;
    std::optional<std::string> stamp;
    Duration age;
    PhoneDetail expected;
};

// Lets gtest print a failing row by its name.
void PrintTo(const DetailCase& row, std::ostream* out) {
    *out << row.name;
}

class PhoneDetailTest : public ::testing::TestWithParam<DetailCase> {};

// Every field stays fixed except battery, charging and stamp, which come from the row.
TEST_P(PhoneDetailTest, Shows) {
    const auto& row = GetParam();
    PairedMobileDevice phone;
    phone.id = 4;
    phone.blePeripheralUUID = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";
    phone.platform = "ios";
    // No custom name is set, yet every row expects "iPhone 15". The versions test below shows that
    // a phone without this field is named "?".
    phone.deviceModel = "iPhone15,4";
    phone.appVersion = "2.3.1";
    phone.systemVersion = "18.1";
    phone.batteryLevel = row.battery;
    phone.isCharging = row.charging;
    phone.statusUpdatedAt = row.stamp;
    // For example, the first row passes kStamp plus five minutes, which reads as "Updated 5 min
    // ago".
    EXPECT_EQ(PhoneDetail::of(phone, Localization::forLanguage(row.language), kStamp + row.age),
              row.expected);
}

// The English staleness hint, expected only when the stamp is readable and older than the
// threshold.
const char* const kStaleEn =
    "Your phone has not reported for a while; these figures may be out of date.";

// A missing battery shows a dash. An unreadable stamp gets neither an age nor a stale hint, even
// 48 h later. At 1 h 1 min the hint appears, and 26 h reads as "1 d".
INSTANTIATE_TEST_SUITE_P(
    Phones, PhoneDetailTest,
    ::testing::Values(
        DetailCase{"EightyPercentCharging",
                   "en",
                   80,
                   true,
                   "2026-12-13 10:04:05",
                   minutes(5),
                   {"iPhone 15", "80% ⚡", "2.3.1", "18.1", "Updated 5 min ago", std::nullopt}},
        DetailCase{"BatteryUnknown",
                   "en",
                   std::nullopt,
                   true,
                   "2026-12-13 10:04:05",
                   std::chrono::seconds(30),
                   {"iPhone 15", "—", "2.3.1", "18.1", "Updated 30 s ago", std::nullopt}},
        DetailCase{"UnparsableStampHasNoAgeAndIsNotStale",
                   "en",
                   45,
                   false,
                   "13/12/2026 10:04",
                   hours(48),
                   {"iPhone 15", "45%", "2.3.1", "18.1", std::nullopt, std::nullopt}},
        DetailCase{"NeverReported",
                   "en",
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   hours(48),
                   {"iPhone 15", "—", "2.3.1", "18.1", std::nullopt, std::nullopt}},
        DetailCase{"StaleAfterAnHour",
                   "en",
                   45,
                   false,
                   "2026-12-13T10:04:05Z",
                   hours(1) + minutes(1),
                   {"iPhone 15", "45%", "2.3.1", "18.1", "Updated 1 h ago", kStaleEn}},
        DetailCase{"StaleInSpanish",
                   "es",
                   45,
                   false,
                   "2026-12-13 10:04:05",
                   hours(26),
                   {"iPhone 15", "45%", "2.3.1", "18.1", "Actualizado hace 1 d",
                    "Tu teléfono no informa desde hace un rato; estos datos pueden estar "
                    "desfasados."}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty app version and a system version that was never set both give PhoneDetail::unknown. No
// device model gives "?".
TEST(PhoneDetailVersionsTest, MissingOrEmptyVersionsShowADash) {
    PairedMobileDevice phone;
    phone.id = 4;
    phone.blePeripheralUUID = "u";
    phone.appVersion = "";
    const auto detail = PhoneDetail::of(phone, Localization::forLanguage("en"), kStamp);
    EXPECT_EQ(detail.name, "?");
    EXPECT_EQ(detail.appVersion, PhoneDetail::unknown);
    EXPECT_EQ(detail.systemVersion, PhoneDetail::unknown);
}

}  // namespace
}  // namespace corvane
