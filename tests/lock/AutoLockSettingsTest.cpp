#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>

#include "lock/AutoLockSettings.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"

namespace corvane {
namespace {

// What the preferences hold under the two keys, and what the settings read.
struct Stored {
    const char* name;
    std::optional<PreferenceValue> delay;
    std::optional<PreferenceValue> pause;
    double lockDelaySeconds;
    bool pauseDuringCalls;
};

void PrintTo(const Stored& row, std::ostream* os) {
    *os << row.name;
}

class AutoLockSettingsReadTest : public ::testing::TestWithParam<Stored> {};

TEST_P(AutoLockSettingsReadTest, ReadsTheStoreOrTheDefaultsAndWritesNothingBack) {
    const Stored& stored = GetParam();
    MemoryPreferencesStorage storage;
    {
        Preferences seed(storage, "preferences");
        if (stored.delay) seed.set(AutoLockSettings::lockDelaySecondsKey, *stored.delay);
        if (stored.pause) seed.set(AutoLockSettings::pauseDuringCallsKey, *stored.pause);
    }
    const auto before = storage.saved("preferences");
    const std::size_t savesBefore = storage.saveCount();
    Preferences defaults(storage, "preferences");

    const AutoLockSettings settings(defaults);

    EXPECT_EQ(settings.lockDelaySeconds(), stored.lockDelaySeconds);
    EXPECT_EQ(settings.pauseDuringCallsEnabled(), stored.pauseDuringCalls);
    EXPECT_EQ(storage.saveCount(), savesBefore);
    EXPECT_EQ(storage.saved("preferences"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AutoLockSettingsReadTest,
    ::testing::Values(
        Stored{"nothingStored", std::nullopt, std::nullopt, 4.0, true},
        Stored{"bothStored", PreferenceValue(12.5), PreferenceValue(false), 12.5, false},
        Stored{"wholeNumberDelay", PreferenceValue(std::int64_t{7}), std::nullopt, 7.0, true},
        Stored{"wrongTypes", PreferenceValue(std::string("10")), PreferenceValue(std::int64_t{0}),
               4.0, true},
        Stored{"delayAsBoolean", PreferenceValue(true), PreferenceValue(std::string("false")), 4.0,
               true}),
    [](const ::testing::TestParamInfo<Stored>& info) { return std::string(info.param.name); });

TEST(AutoLockSettingsWriteTest, SettersWriteThroughAndTellObservers) {
    MemoryPreferencesStorage storage;
    Preferences defaults(storage, "preferences");
    AutoLockSettings settings(defaults);
    int changes = 0;
    Connection heard = settings.observe([&] { ++changes; });

    settings.setLockDelaySeconds(9.5);
    settings.setPauseDuringCallsEnabled(false);

    EXPECT_EQ(changes, 2);
    EXPECT_EQ(defaults.optionalDouble(AutoLockSettings::lockDelaySecondsKey), 9.5);
    EXPECT_EQ(defaults.optionalBool(AutoLockSettings::pauseDuringCallsKey), false);
    Preferences reloaded(storage, "preferences");
    const AutoLockSettings again(reloaded);
    EXPECT_EQ(again.lockDelaySeconds(), 9.5);
    EXPECT_FALSE(again.pauseDuringCallsEnabled());
}

TEST(AutoLockSettingsWriteTest, ADelayThatIsNotANumberIsRefused) {
    MemoryPreferencesStorage storage;
    Preferences defaults(storage, "preferences");
    AutoLockSettings settings(defaults);
    settings.setLockDelaySeconds(6);
    int changes = 0;
    Connection heard = settings.observe([&] { ++changes; });

    settings.setLockDelaySeconds(std::numeric_limits<double>::quiet_NaN());
    settings.setLockDelaySeconds(std::numeric_limits<double>::infinity());

    EXPECT_EQ(settings.lockDelaySeconds(), 6.0);
    EXPECT_EQ(defaults.optionalDouble(AutoLockSettings::lockDelaySecondsKey), 6.0);
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace corvane
