// The texts about the paired phone: its status stamp read in the forms the
// services write, the age in short units, the battery and presence lines.
#include <gtest/gtest.h>

#include "support/Localization.hpp"
#include "ui/LockIconColour.hpp"
#include "ui/PhoneStatusText.hpp"
#include "ui/StatusTimestamp.hpp"

namespace corvane {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;

// Builds a WallTime from a UTC calendar day plus a time of day, counted from the epoch.
WallTime utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    const auto day = std::chrono::sys_days(std::chrono::year(y) / m / d);
    return WallTime(day.time_since_epoch() + hours(h) + minutes(min) + std::chrono::seconds(s));
}

const WallTime kStamp = utc(2026, 12, 13, 10, 4, 5);

// An `expected` of std::nullopt means parseStatusTimestamp must reject the text.
struct StampCase {
    const char* name;
    const char* text;
    std::optional<WallTime> expected;
};

class StatusTimestampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(StatusTimestampTest, Reads) {
    EXPECT_EQ(parseStatusTimestamp(GetParam().text), GetParam().expected);
}

// Accepted forms are a space-separated time read as UTC, the T form with Z and milliseconds, and
// an offset such as +02:00, which is subtracted to reach the same instant. Impossible days, hour
// 24, missing seconds, trailing words, a doubled zone, an empty fraction and a signed year are
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Stamps, StatusTimestampTest,
    ::testing::Values(StampCase{"SpaceSeparatedUtc", "2026-12-13 10:04:05", kStamp},
                      StampCase{"InternetDateTimeWithMillis", "2026-12-13T10:04:05.250Z",
                                kStamp + milliseconds(250)},
                      StampCase{"OffsetEastOfUtc", "2026-12-13T12:04:05+02:00", kStamp},
                      StampCase{"LeapDay", "2028-02-29 00:00:00", utc(2028, 2, 29, 0, 0, 0)},
                      StampCase{"Empty", "", std::nullopt},
                      StampCase{"Words", "yesterday", std::nullopt},
                      StampCase{"NoSuchDay", "2026-02-30 10:00:00", std::nullopt},
                      StampCase{"HourTwentyFour", "2026-12-13 24:00:00", std::nullopt},
                      StampCase{"NoSeconds", "2026-12-13 10:04", std::nullopt},
                      StampCase{"TrailingText", "2026-12-13 10:04:05 UTC", std::nullopt},
                      StampCase{"TwoZones", "2026-12-13T10:04:05ZZ", std::nullopt},
                      StampCase{"EmptyFraction", "2026-12-13T10:04:05.Z", std::nullopt},
                      StampCase{"SignedYear", "+2026-12-13 10:04:05", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// A phone with a custom name, and texts built in English.
class PhoneStatusTextTest : public ::testing::Test {
  protected:
    static PairedMobileDevice phone() {
        PairedMobileDevice p;
        p.id = 4;
        p.blePeripheralUUID = "8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50";
        p.customName = "Ana's phone";
        return p;
    }
    Localization en = Localization::forLanguage("en");
    PhoneStatusText texts{en};
};

// Ages are cut down, never rounded: 3599 s gives 59 min, 2 h 59 min gives 2 h, and 77 h gives 3 d.
// A negative age, such as a stamp ahead of the clock, shows 0 s.
TEST_F(PhoneStatusTextTest, AgeInShortUnitsCutDownToWholeUnits) {
    const struct {
        Duration age;
        const char* text;
    } rows[] = {
        {std::chrono::seconds(0), "0 s ago"},    {std::chrono::seconds(59), "59 s ago"},
        {std::chrono::seconds(60), "1 min ago"}, {std::chrono::seconds(3599), "59 min ago"},
        {hours(2) + minutes(59), "2 h ago"},     {hours(24 * 3 + 5), "3 d ago"},
        {-std::chrono::seconds(90), "0 s ago"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(texts.ageText(row.age), row.text);
    }
}

TEST_F(PhoneStatusTextTest, UpdatedTextCountsFromTheStampToNow) {
    auto p = phone();
    p.statusUpdatedAt = "2026-12-13 10:04:05";
    // 5 min 20 s after the stamp is cut down to 5 min.
    EXPECT_EQ(texts.updatedText(p, kStamp + minutes(5) + std::chrono::seconds(20)),
              "Updated 5 min ago");
    // The same stamp in Spanish, three hours later.
    EXPECT_EQ(PhoneStatusText(Localization::forLanguage("es")).updatedText(p, kStamp + hours(3)),
              "Actualizado hace 3 h");
}

TEST_F(PhoneStatusTextTest, NoUpdateTimeWithoutAReadableStamp) {
    auto p = phone();
    // With no stamp at all there is no update text.
    EXPECT_EQ(texts.updatedText(p, kStamp), std::nullopt) << "never reported";
    p.statusUpdatedAt = "13/12/2026 10:04";
    EXPECT_EQ(texts.updatedText(p, kStamp), std::nullopt);
    // An unreadable stamp is never stale, however much time passes.
    EXPECT_FALSE(PhoneStatusText::isStale(p, kStamp + hours(48)));
}

TEST_F(PhoneStatusTextTest, StaleOnlyPastAnHour) {
    auto p = phone();
    p.statusUpdatedAt = "2026-12-13T10:04:05Z";
    EXPECT_FALSE(PhoneStatusText::isStale(p, kStamp + minutes(59)));
    // Exactly staleAfter is not yet stale, so the comparison is strict; one minute past an hour is
    // stale.
    EXPECT_FALSE(PhoneStatusText::isStale(p, kStamp + PhoneStatusText::staleAfter));
    EXPECT_TRUE(PhoneStatusText::isStale(p, kStamp + minutes(61)));
}

// The charging mark appears only when charging is true. An unknown level gives no text even while
// charging, and so does having no phone at all.
TEST_F(PhoneStatusTextTest, BatteryText) {
    const struct {
        const char* name;
        std::optional<std::int64_t> level;
        std::optional<bool> charging;
        std::optional<std::string> text;
    } rows[] = {
        {"ChargingAtEighty", 80, true, "Battery: 80% ⚡"},
        {"NotCharging", 45, false, "Battery: 45%"},
        {"ChargingUnknown", 100, std::nullopt, "Battery: 100%"},
        {"LevelUnknown", std::nullopt, true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto p = phone();
        p.batteryLevel = row.level;
        p.isCharging = row.charging;
        EXPECT_EQ(texts.batteryText(p), row.text);
    }
    EXPECT_EQ(texts.batteryText(std::nullopt), std::nullopt) << "no paired phone";
}

// Without a phone the title uses the generic label. With one it uses the phone's custom name, and
// the state text follows the language.
TEST_F(PhoneStatusTextTest, PresenceTitleNamesThePhoneOrTheGenericLabel) {
    EXPECT_EQ(texts.presenceTitle(std::nullopt, std::nullopt), "Presence: Unknown");
    EXPECT_EQ(texts.presenceTitle(std::nullopt, ProximityState::away), "Presence: Away");
    EXPECT_EQ(texts.presenceTitle(phone(), ProximityState::inBetween), "Ana's phone: In between");
    EXPECT_EQ(PhoneStatusText(Localization::forLanguage("es"))
                  .presenceTitle(std::nullopt, ProximityState::near),
              "Presencia: Cerca");
}

// Near is green, away is red and in between is orange. Lost, unknown and no state at all are grey.
TEST(LockIconColourTest, ColourPerState) {
    const struct {
        std::optional<ProximityState> state;
        LockIconColour colour;
    } rows[] = {
        {ProximityState::near, LockIconColour::green},
        {ProximityState::away, LockIconColour::red},
        {ProximityState::inBetween, LockIconColour::orange},
        {ProximityState::lost, LockIconColour::grey},
        {ProximityState::unknown, LockIconColour::grey},
        {std::nullopt, LockIconColour::grey},
    };
    for (const auto& row : rows) {
        // Labels each row by its state's text, or "none" when no state is given.
        SCOPED_TRACE(row.state ? toString(*row.state) : "none");
        EXPECT_EQ(lockIconColour(row.state), row.colour);
    }
}

}  // namespace
}  // namespace corvane
