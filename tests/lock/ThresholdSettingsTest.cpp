// The local switch that puts the close-protection password in front of a
// threshold change: what it reads at creation, what every assignment does,
// and that the change on this computer obeys it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lock/ThresholdSettings.hpp"
#include "service/ServiceFixture.hpp"

namespace corvane::testing {
namespace {

struct StoredRow {
    const char* name;
    std::optional<PreferenceValue> stored;
    bool reads;
};

const StoredRow kStoredRows[] = {
    {"KeyNeverWritten", std::nullopt, false},
    {"StoredOn", PreferenceValue(true), true},
    {"StoredOff", PreferenceValue(false), false},
    {"ANumberIsNotOn", PreferenceValue(std::int64_t{1}), false},
    {"TextIsNotOn", PreferenceValue(std::string("true")), false},
};

void PrintTo(const StoredRow& row, std::ostream* out) {
    *out << row.name;
}

class ThresholdSettingsReadTest : public ServiceFixture,
                                  public ::testing::WithParamInterface<StoredRow> {};

TEST_P(ThresholdSettingsReadTest, ReadsTheSwitchOnceAtCreation) {
    const auto& row = GetParam();
    if (row.stored) defaults.set(ThresholdSettings::requirePasswordKey, *row.stored);
    ThresholdSettings settings(defaults);
    EXPECT_EQ(settings.requirePasswordToChange(), row.reads);
    defaults.set(ThresholdSettings::requirePasswordKey, !row.reads);
    EXPECT_EQ(settings.requirePasswordToChange(), row.reads) << "read at creation only";
}

INSTANTIATE_TEST_SUITE_P(Stored, ThresholdSettingsReadTest, ::testing::ValuesIn(kStoredRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceFixture, EveryAssignmentIsWrittenAndAnnounced) {
    ThresholdSettings settings(defaults);
    std::vector<bool> heard;
    const auto connection = settings.observe([&](bool required) { heard.push_back(required); });
    settings.setRequirePasswordToChange(true);
    EXPECT_EQ(defaults.value(ThresholdSettings::requirePasswordKey), PreferenceValue(true));
    settings.setRequirePasswordToChange(true);
    settings.setRequirePasswordToChange(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ThresholdSettings(defaults).requirePasswordToChange(), false);
}

// The switch set here guards the very next change made on this computer,
// with no restart in between.
TEST_F(ServiceFixture, TheSwitchGuardsTheNextThresholdChange) {
    registered();
    answer(R"({"status":"success"})");
    ThresholdSettings settings(defaults);
    closeProtection.password = "pw";
    const auto change = [&] {
        std::optional<bool> wentAhead;
        config.uploadThresholds(-70, -55, false, {}, [&](bool ahead) { wentAhead = ahead; });
        loop.runUntilIdle();
        return wentAhead;
    };
    EXPECT_EQ(change(), true);
    EXPECT_TRUE(prompts.passwordPrompts.empty());

    settings.setRequirePasswordToChange(true);
    EXPECT_EQ(change(), false) << "cancelled";
    prompts.passwordAnswers.push_back("pw");
    EXPECT_EQ(change(), true);
    EXPECT_EQ(prompts.passwordPrompts.size(), 2u) << "asked at every change, nothing remembered";
    prompts.passwordAnswers.push_back("pw");
    EXPECT_EQ(change(), true);
    EXPECT_EQ(prompts.passwordPrompts.size(), 3u);
}

}  // namespace
}  // namespace corvane::testing
