#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <string>
#include <vector>

#include "QtWidgetsTesting.hpp"
#include "lock/LockCountdownHUDController.hpp"
#include "support/Localization.hpp"
#include "support/VirtualRunLoop.hpp"
#include "ui/qt/LockCountdownPanel.hpp"
#include "ui/qt/QtLockCountdownView.hpp"

namespace corvane {
namespace {

// The panel driven by the countdown controller on virtual time.
class QtLockCountdownViewTest : public ::testing::Test {
  protected:
    // What the panel shows now: its seconds line, or "hidden".
    std::string onScreen() const {
        const LockCountdownPanel* panel = view.panel();
        if (!panel || !panel->isVisible()) return "hidden";
        return panel->secondsText().toStdString();
    }

    // Every change of what the panel shows, one tick at a time, until
    // `seconds` have passed.
    std::vector<std::string> watchFor(double seconds) {
        std::vector<std::string> seen{onScreen()};
        for (double t = 0; t < seconds; t += toSeconds(LockCountdownHUDController::tickInterval)) {
            loop.advance(LockCountdownHUDController::tickInterval);
            if (onScreen() != seen.back()) seen.push_back(onScreen());
        }
        return seen;
    }

    Localization english = Localization::forLanguage("en");
    VirtualRunLoop loop;
    QtLockCountdownView view{english};
    LockCountdownHUDController hud{loop, loop, view};
};

TEST_F(QtLockCountdownViewTest, CountsFourToOneThenGoesAway) {
    hud.show(4);
    ASSERT_NE(view.panel(), nullptr);
    EXPECT_EQ(view.panel()->titleText(), "Locking soon");
    EXPECT_EQ(watchFor(4.4),
              (std::vector<std::string>{"Locking in 4 s", "Locking in 3 s", "Locking in 2 s",
                                        "Locking in 1 s", "hidden"}));
}

TEST_F(QtLockCountdownViewTest, HidingBeforeAnyCountdownMakesNoPanelAndOneIsReused) {
    hud.hide();
    view.hide();
    EXPECT_EQ(view.panel(), nullptr);
    hud.show(2);
    const LockCountdownPanel* first = view.panel();
    hud.hide();
    EXPECT_EQ(onScreen(), "hidden");
    hud.show(3.2);
    EXPECT_EQ(view.panel(), first);
    EXPECT_EQ(onScreen(), "Locking in 4 s");
}

TEST_F(QtLockCountdownViewTest, ShowsInTheUsersLanguage) {
    const Localization spanish = Localization::forLanguage("es");
    QtLockCountdownView spanishView{spanish};
    spanishView.show(3);
    ASSERT_NE(spanishView.panel(), nullptr);
    EXPECT_EQ(spanishView.panel()->titleText(), "Bloqueo inminente");
    EXPECT_EQ(spanishView.panel()->secondsText(), "Se bloquea en 3 s");
}

// Purely informative: it sits at the top centre and on top, and asks the
// window system never to give it the focus or a click. (The offscreen
// platform activates every window it shows, so whether the desktop honours
// that is not something this test can see.)
TEST_F(QtLockCountdownViewTest, FloatsAtTheTopCentreWithoutTakingFocusOrClicks) {
    hud.show(4);
    const LockCountdownPanel& panel = *view.panel();
    EXPECT_TRUE(panel.isVisible());

    const Qt::WindowFlags flags = panel.windowFlags();
    for (const auto flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                            Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput}) {
        EXPECT_TRUE(flags.testFlag(flag)) << "missing window flag " << std::hex << flag;
    }
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(panel.geometry(),
              QRect(screen.x() + (screen.width() - 240) / 2, screen.y() + 60, 240, 60));
}

}  // namespace
}  // namespace corvane
