#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/linux/LockStateSources.hpp"

namespace corvane {
namespace {

using Source = LockStateSources::Source;
constexpr Source kHint = Source::logindHint;
constexpr Source kGnome = Source::gnomeScreenSaver;
constexpr Source kFreedesktop = Source::freedesktopScreenSaver;

// One thing a source does: a state read by asking (or lost: none), or a
// signalled change.
struct Step {
    Source source;
    std::optional<bool> state;
    bool signalled;
};
Step read(Source source, std::optional<bool> state) {
    return {source, state, false};
}
Step signal(Source source, bool state) {
    return {source, state, true};
}

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> reported;
    std::optional<bool> finalState;
};

void PrintTo(const Sequence& row, std::ostream* out) {
    *out << row.name;
}

class LockStateSourcesTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(LockStateSourcesTest, ReportsEachChangeOfTheCombinedStateOnce) {
    LockStateSources sources;
    std::vector<bool> reported;
    for (const Step& step : GetParam().steps) {
        if (!step.signalled) {
            sources.read(step.source, step.state);
        } else if (const auto changed = sources.signalled(step.source, *step.state)) {
            reported.push_back(*changed);
        }
    }
    EXPECT_EQ(reported, GetParam().reported);
    EXPECT_EQ(sources.state(), GetParam().finalState);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LockStateSourcesTest,
    ::testing::Values(
        Sequence{"NothingAnswersNothingKnown", {}, {}, std::nullopt},
        Sequence{"WhatIsReadAtStartIsNoEvent", {read(kHint, true), read(kGnome, false)}, {}, true},
        Sequence{"ALockerSignallingThroughTwoSourcesGivesOneEventEachWay",
                 {read(kHint, false), read(kGnome, false), signal(kHint, true),
                  signal(kGnome, true), signal(kHint, false), signal(kGnome, false)},
                 {true, false},
                 false},
        Sequence{"AnUnmaintainedHintLeavesTheScreensaverInCharge",
                 {read(kHint, false), read(kFreedesktop, false), signal(kFreedesktop, true),
                  signal(kFreedesktop, false)},
                 {true, false},
                 false},
        Sequence{
            "ASignalRepeatingTheStateIsNoEvent",
            {read(kHint, false), signal(kHint, false), signal(kHint, true), signal(kHint, true)},
            {true},
            true},
        Sequence{"ASignalAfterNothingAnsweredIsAnEvent", {signal(kGnome, true)}, {true}, true},
        // A locked screen whose bus went: the source's last word is void,
        // and what is read when it is back is the new baseline.
        Sequence{"ALostSourceAndItsReturnAreNoEvents",
                 {read(kHint, false), signal(kHint, true), read(kHint, std::nullopt),
                  read(kHint, false), signal(kHint, true)},
                 {true, true},
                 true},
        // A screensaver that leaves while active must not keep the screen
        // locked for ever.
        Sequence{"AScreensaverThatLeavesNoLongerHoldsTheLock",
                 {read(kHint, false), read(kGnome, false), signal(kGnome, true),
                  read(kGnome, std::nullopt), signal(kHint, true), signal(kHint, false)},
                 {true, true, false},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
