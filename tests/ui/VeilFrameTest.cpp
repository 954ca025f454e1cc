/*
 * Checks veilFrame, which takes an optional parent rectangle, an optional screen rectangle and a
 * content size, and returns the rectangle the veil window covers. Each side is the larger of the
 * parent's and the content's, centred on the parent's centre, or on the screen's when there is no
 * parent. The result is then shrunk to the screen and moved back inside it. Each VeilCase row
 * states one rule and runs through the single parameterised test under its own name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "ui/VeilFrame.hpp"

namespace corvane {

// gtest finds this overload by argument-dependent lookup in ScreenRect's namespace, so a failing
// comparison prints the rectangle instead of its raw bytes.
void PrintTo(const ScreenRect& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}

namespace {

struct VeilCase {
    const char* name;
    // nullopt means no parent window: the frame is centred on the screen instead.
    std::optional<ScreenRect> parent;
    // nullopt means the screen is unknown: a 1200 x 800 area at the origin is assumed, centre
    // (600, 400).
    std::optional<ScreenRect> screen;
    // Negative widths and heights count as zero, so the parent alone sets that side.
    int contentWidth;
    int contentHeight;
    ScreenRect expected;
};

class VeilFrameTest : public ::testing::TestWithParam<VeilCase> {};

TEST_P(VeilFrameTest, SizesCentresAndKeepsTheVeilOnScreen) {
    const auto& c = GetParam();
    // Comparing results needs operator== on ScreenRect, and PrintTo above to show a mismatch.
    EXPECT_EQ(veilFrame(c.parent, c.screen, c.contentWidth, c.contentHeight), c.expected);
}

// A 1920 x 1080 screen at the origin, centred at (960, 540).
constexpr ScreenRect fullHd{0, 0, 1920, 1080};

// Example: parent (1800, 1000, 300, 200) is centred at (1950, 1100), and taking 460 x 480 there
// gives (1720, 860). That is pulled back to x = 1920 - 460 = 1460 and y = 1080 - 480 = 600. On the
// second screen, (1860, -160) is clamped to that screen's own left and top edges, (1920, 0).
INSTANTIATE_TEST_SUITE_P(
    Rules, VeilFrameTest,
    ::testing::Values(
        // The settings content over a small window: the content's size,
        // centred on the window's centre (650, 400).
        VeilCase{"ParentSmallerThanContent",
                 ScreenRect{500, 300, 300, 200},
                 fullHd,
                 700,
                 560,
                 {300, 120, 700, 560}},
        VeilCase{"ParentLargerThanContentIsCoveredWhole",
                 ScreenRect{100, 50, 1000, 800},
                 fullHd,
                 460,
                 480,
                 {100, 50, 1000, 800}},
        // Wider than the content but shorter: each side takes the larger.
        VeilCase{"EachSideTakesTheLarger",
                 ScreenRect{200, 200, 900, 300},
                 fullHd,
                 480,
                 520,
                 {200, 90, 900, 520}},
        VeilCase{
            "NoParentCentresOnTheScreen", std::nullopt, fullHd, 700, 560, {610, 260, 700, 560}},
        VeilCase{"NoScreenKnownUsesTwelveHundredByEightHundred",
                 std::nullopt,
                 std::nullopt,
                 700,
                 560,
                 {250, 120, 700, 560}},
        VeilCase{"NoScreenKnownStillCentresOnTheParent",
                 ScreenRect{0, 0, 400, 300},
                 std::nullopt,
                 460,
                 480,
                 {0, 0, 460, 480}},
        VeilCase{"ContentLargerThanTheScreenShrinksToIt",
                 std::nullopt,
                 ScreenRect{0, 0, 1280, 720},
                 2000,
                 1500,
                 {0, 0, 1280, 720}},
        VeilCase{"ParentAtTheBottomRightIsPushedBackInside",
                 ScreenRect{1800, 1000, 300, 200},
                 fullHd,
                 460,
                 480,
                 {1460, 600, 460, 480}},
        VeilCase{"ParentPartlyOffTheTopLeftIsPushedBackInside",
                 ScreenRect{-150, -100, 400, 300},
                 fullHd,
                 700,
                 560,
                 {0, 0, 700, 560}},
        // A second monitor to the right of the first: its own coordinates.
        VeilCase{"SecondScreenKeepsItsOrigin",
                 ScreenRect{2000, 50, 200, 100},
                 ScreenRect{1920, 0, 1920, 1080},
                 480,
                 520,
                 {1920, 0, 480, 520}},
        VeilCase{"NegativeContentCountsAsEmpty",
                 ScreenRect{100, 100, 300, 200},
                 fullHd,
                 -40,
                 -1,
                 {100, 100, 300, 200}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane
