// The tray icon's drawing: the circle carries the proximity colour, the
// padlock is white, the corners stay transparent, at every size a tray asks.
#include <gtest/gtest.h>

#include "ui/qt/LockIconPainter.hpp"

namespace corvane {
namespace {

// An unset state stands for no proximity state known yet; rgb is the circle colour expected for
// it.
struct ColourCase {
    const char* name;
    std::optional<ProximityState> state;
    QRgb rgb;
};

class LockIconPainterTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(LockIconPainterTest, CircleInTheStateColourAndAWhiteLock) {
    const auto colour = lockIconColour(GetParam().state);
    EXPECT_EQ(LockIconPainter::colour(colour).rgb(), GetParam().rgb);
    // Every pixel probe below is given as a fraction of the side, so the same points are checked
    // at each size. At 16 px, (0.16, 0.5) truncates to pixel (2, 8).
    for (const int size : {16, 20, 44}) {
        SCOPED_TRACE(size);
        const QImage icon = LockIconPainter::paint(colour, size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        const auto at = [&](double x, double y) {
            return icon.pixelColor(static_cast<int>(x * size), static_cast<int>(y * size));
        };
        EXPECT_EQ(at(0.16, 0.5).rgb(), GetParam().rgb) << "the circle left of the lock";
        EXPECT_EQ(at(0.5, 0.86).rgb(), GetParam().rgb) << "the circle under the lock";
        EXPECT_EQ(at(0.5, 0.62), QColor(Qt::white)) << "the lock's body";
        // The top-left corner lies outside the circle, so it must be fully transparent rather than
        // painted.
        EXPECT_EQ(at(0.0, 0.0).alpha(), 0) << "outside the circle";
        EXPECT_EQ(at(0.5, 0.40).rgb(), GetParam().rgb) << "inside the shackle's bow";
    }
}

// Lost and the unset state share the same grey, so a phone that was never seen and one that went
// missing look alike.
INSTANTIATE_TEST_SUITE_P(
    States, LockIconPainterTest,
    ::testing::Values(ColourCase{"Near", ProximityState::near, qRgb(0x34, 0xC7, 0x59)},
                      ColourCase{"Away", ProximityState::away, qRgb(0xFF, 0x3B, 0x30)},
                      ColourCase{"InBetween", ProximityState::inBetween, qRgb(0xFF, 0x95, 0x00)},
                      ColourCase{"Lost", ProximityState::lost, qRgb(0x8E, 0x8E, 0x93)},
                      ColourCase{"NoState", std::nullopt, qRgb(0x8E, 0x8E, 0x93)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
