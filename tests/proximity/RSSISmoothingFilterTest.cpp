/*
 * Feeds reading sequences to the RSSI smoothing filter and checks the value returned after each
 * one, then the outlier count, the stored level, reset() and the static classify(). The rows bear
 * out one rule: a reading more than 20 away from the level is an outlier that leaves the level
 * unchanged, the third outlier in a row replaces the level with that raw reading, and any other
 * reading moves the level a quarter of the way, e.g. -70 then -66 gives 0.75·-70 + 0.25·-66 = -69.
 */
#include <gtest/gtest.h>

#include <vector>

#include "proximity/RSSISmoothingFilter.hpp"

namespace corvane {
namespace {

struct FilterCase {
    const char* name;
    std::vector<int> readings;
    std::vector<double> expected;  // the value returned after each reading
    // The consecutive outliers still counted after the last reading; a replaced level or a normal
    // reading brings it back to 0.
    int outliersAfter;
};

class RSSISmoothingFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(RSSISmoothingFilterTest, ReturnsTheSmoothedValueAfterEveryReading) {
    RSSISmoothingFilter filter;
    const auto& c = GetParam();
    // Guards the loop below, which indexes both vectors with the same i.
    ASSERT_EQ(c.readings.size(), c.expected.size());
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
        EXPECT_DOUBLE_EQ(filter.addSample(c.readings[i]), c.expected[i]) << "reading #" << i;
    }
    EXPECT_EQ(filter.consecutiveOutliers(), c.outliersAfter);
    // smoothedValue() is dereferenced unchecked, so every row needs at least one reading.
    EXPECT_DOUBLE_EQ(*filter.smoothedValue(), c.expected.back());
}

// Trace of NormalReadingRestartsTheOutlierCount: -95 is 25 from -70, an outlier, so -70 stays; -68
// is normal and gives -69.5; the last two -95 are 25.5 away, outliers one and two, so the run ends
// at -69.5 with a count of 2.
INSTANTIATE_TEST_SUITE_P(
    Readings, RSSISmoothingFilterTest,
    ::testing::Values(
        FilterCase{"FirstReadingIsTakenAsIs", {-70}, {-70.0}, 0},
        FilterCase{"NormalReadingIsAveraged", {-70, -66}, {-70.0, -69.0}, 0},
        FilterCase{"DifferenceOfExactlyTwentyIsNormal", {-70, -50}, {-70.0, -65.0}, 0},
        FilterCase{
            "ThirdOutlierInARowBecomesTheLevel", {-70, -95, -95, -95}, {-70, -70, -70, -95}, 0},
        FilterCase{"NormalReadingRestartsTheOutlierCount",
                   {-70, -95, -68, -95, -95},
                   {-70, -70, -69.5, -69.5, -69.5},
                   2},
        FilterCase{"OutliersCountInBothDirections", {-70, -45, -95, -40}, {-70, -70, -70, -40}, 0},
        FilterCase{"AcceptedOutlierIsTheRawValueNotAnAverage",
                   {-60, -90, -91, -92},
                   {-60, -60, -60, -92},
                   0}),
    [](const auto& row) { return std::string(row.param.name); });

// After reset() the first reading is taken as is and the outlier count starts again from zero, so
// -99 after -30 is held back as a first outlier rather than taken.
TEST(RSSISmoothingFilterResetTest, NextReadingStartsAfresh) {
    RSSISmoothingFilter filter;
    filter.addSample(-70);
    filter.addSample(-99);
    filter.addSample(-99);
    filter.reset();
    EXPECT_FALSE(filter.smoothedValue());
    EXPECT_EQ(filter.consecutiveOutliers(), 0);
    EXPECT_DOUBLE_EQ(filter.addSample(-30), -30.0);
    EXPECT_DOUBLE_EQ(filter.addSample(-99), -30.0) << "counting starts from zero again";
}

struct ClassifyCase {
    const char* name;
    double value;
    double lock;
    double unlock;
    ProximityState expected;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

// classify tests value >= unlock first and returns near, then value <= lock for away, otherwise
// inBetween; with lock -70 and unlock -80, -75 passes the first test and is near even though it is
// also at or below lock.
TEST_P(ClassifyTest, PlacesTheValueAgainstBothThresholds) {
    const auto& c = GetParam();
    EXPECT_EQ(RSSISmoothingFilter::classify(c.value, c.lock, c.unlock), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"AtUnlockIsNear", -60.0, -75, -60, ProximityState::near},
        ClassifyCase{"JustBelowUnlockIsInBetween", -60.5, -75, -60, ProximityState::inBetween},
        ClassifyCase{"AtLockIsAway", -75.0, -75, -60, ProximityState::away},
        ClassifyCase{"JustAboveLockIsInBetween", -74.9, -75, -60, ProximityState::inBetween},
        ClassifyCase{"InvertedThresholdsPreferNear", -75.0, -70, -80, ProximityState::near},
        ClassifyCase{"InvertedThresholdsStillGiveAway", -85.0, -70, -80, ProximityState::away}),
    [](const auto& row) { return std::string(row.param.name); });

// An empty optional maps to the unknown display key rather than to any state's key.
TEST(ProximityStateTest, AbsentStateShowsAsUnknown) {
    EXPECT_EQ(displayKey(std::nullopt).key, "proximity.unknown");
    EXPECT_EQ(displayKey(ProximityState::inBetween).key, "proximity.in_between");
}

}  // namespace
}  // namespace corvane
