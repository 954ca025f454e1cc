// The tray's lock item and its popover bound to the lock menu model: the
// popover's texts for the paired phone, the window that stands in for a
// missing tray, the open and quit actions, and where the popover goes.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "QtUiFixture.hpp"
#include "ui/qt/ConnectionStatusView.hpp"
#include "ui/qt/LockIconPainter.hpp"
#include "ui/qt/LockPopover.hpp"
#include "ui/qt/MainWindow.hpp"
#include "ui/qt/QtLockTrayItem.hpp"
#include "ui/qt/QuitKeys.hpp"

namespace corvane::testing {
namespace {

class LockTrayTest : public QtUiFixture {
  protected:
    // The offscreen platform has no tray host: the fallback window.
    std::unique_ptr<QtLockTrayItem> tray(QWidget* mainWindow) {
        // Passing false as the last argument builds the item as the fallback window. The lambda
        // lets the item build the lock menu model against its own popover host.
        return std::make_unique<QtLockTrayItem>(
            [this](LockPopoverHost& host) { return lockMenu(host, l10n); }, mainWindow, false);
    }
    // Widgets are looked up by object name, so a renamed label breaks these helpers.
    static QString text(QWidget* popover, const char* name) {
        return popover->findChild<QLabel*>(name)->text();
    }
    // isHidden reports the label's own hidden flag, which holds even when the popover window
    // itself is not on screen, where isVisible would be false.
    static bool shown(QWidget* popover, const char* name) {
        return !popover->findChild<QLabel*>(name)->isHidden();
    }
    static void click(QWidget* popover, const char* name) {
        QTest::mouseClick(popover->findChild<QPushButton*>(name), Qt::LeftButton);
    }
};

TEST_F(LockTrayTest, WithoutAPhoneTheGenericTitleAndNoBattery) {
    const auto item = tray(nullptr);
    item->start();
    loop.runUntilIdle();
    QWidget* popover = item->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(text(popover, "presenceTitle"), "Presence: Unknown");
    EXPECT_FALSE(shown(popover, "batteryText"));
    // The title is checked without running the loop, so the popover must update while the
    // notification is posted.
    post(notification::proximityChanged,
         NotificationPayload().set(payload::state, ProximityState::away));
    EXPECT_EQ(text(popover, "presenceTitle"), "Presence: Away");
}

TEST_F(LockTrayTest, ThePairedPhoneAtEightyPercentCharging) {
    signedUpAndRegistered();
    // The paired phone's record supplies the name used in the title and the battery level and
    // charging flag, which together make "Battery: 80% ⚡".
    phonePaired({{"custom_name", "Ana's phone"}, {"battery_level", 80}, {"is_charging", true}});
    const auto item = tray(nullptr);
    item->start();
    loop.runUntilIdle();
    QWidget* popover = item->popover();
    EXPECT_EQ(text(popover, "presenceTitle"), "Ana's phone: Unknown");
    EXPECT_TRUE(shown(popover, "batteryText"));
    EXPECT_EQ(text(popover, "batteryText"), "Battery: 80% ⚡");
    post(notification::proximityChanged,
         NotificationPayload().set(payload::state, ProximityState::near));
    EXPECT_EQ(text(popover, "presenceTitle"), "Ana's phone: Near");
}

// The phone names itself: its name is shown as typed, and a long one is cut
// short rather than stretching the popover off the screen.
TEST_F(LockTrayTest, APhonesOwnNameIsPlainTextAndCutShort) {
    signedUpAndRegistered();
    // Markup plus 180 letters: long enough to need cutting, with tags that must not be rendered.
    const std::string name = "<b>Ana</b> " + std::string(180, 'x');
    phonePaired({{"custom_name", name}});
    const auto item = tray(nullptr);
    item->start();
    loop.runUntilIdle();
    auto* title = item->popover()->findChild<QLabel*>("presenceTitle");
    ASSERT_NE(title, nullptr);
    // Plain text shows the tags literally instead of making the name bold.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(title->text().startsWith("<b>Ana</b> xxx"));
    // The cut name ends in U+2026, the ellipsis, while the tooltip below still holds the whole
    // name.
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(title->toolTip().toStdString(), name + ": Unknown");
    EXPECT_LT(item->popover()->sizeHint().width(), 400);
}

TEST_F(LockTrayTest, WithoutATrayTheItemIsAWindowWhoseIconFollowsThePhone) {
    const auto item = tray(nullptr);
    item->start();
    QWidget* window = item->fallbackWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isAncestorOf(item->popover()));
    const auto iconColour = [window] {
        // Pixel (3, 10) of a 20 x 20 icon is the point (0.15, 0.5), in the circle left of the
        // padlock, so it carries the proximity colour.
        const QImage image = window->windowIcon().pixmap(20, 20).toImage();
        return image.pixelColor(3, 10).rgb();
    };
    EXPECT_EQ(iconColour(), LockIconPainter::colour(LockIconColour::grey).rgb());
    post(notification::proximityChanged,
         NotificationPayload().set(payload::state, ProximityState::inBetween));
    EXPECT_EQ(iconColour(), LockIconPainter::colour(LockIconColour::orange).rgb());

    // Closing it would leave nothing on the screen that leads to quit.
    window->close();
    // The close is turned into a minimise, so the window still counts as visible.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(LockTrayTest, OpenBringsBackTheSameMainWindowAfterItWasClosed) {
    const auto model = connectionModel(l10n);
    MainWindow window(*model, l10n);
    // Closing the main window only hides it, so the item can show the same object again.
    window.show();
    window.close();
    ASSERT_TRUE(window.isHidden());
    const auto item = tray(&window);
    item->start();
    click(item->popover(), "openMainWindow");
    EXPECT_TRUE(window.isVisible()) << "the same window, shown again";
}

TEST_F(LockTrayTest, LockNowAndQuitGoThroughTheModel) {
    const auto item = tray(nullptr);
    item->start();
    click(item->popover(), "lockNow");
    EXPECT_EQ(remoteRequests.locks, 1);
    // Quit goes through the loop before the shell is told to terminate, hence runUntilIdle.
    click(item->popover(), "quit");
    loop.runUntilIdle();
    EXPECT_TRUE(shell.terminated) << "no close-protection password: the quit goes through";
}

TEST_F(LockTrayTest, TheQuitKeysInTheLockWindowRunTheQuitFlow) {
    const auto item = tray(nullptr);
    item->start();
    QWidget* window = item->fallbackWindow();
    // The test waits until the window is active so the quit keys reach it as they would from a
    // user.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, quitKeys());
    loop.runUntilIdle();
    EXPECT_TRUE(shell.terminated);
}

TEST_F(LockTrayTest, TheSupervisionSwitchShowsTheAccountNotTheClick) {
    // A close-protection password together with the cached setting makes switching supervision off
    // ask for that password.
    saveInStore(Keychain::closeProtectionService, "guard");
    defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, true);
    const auto item = tray(nullptr);
    item->start();
    loop.runUntilIdle();
    auto* supervision = item->popover()->findChild<QCheckBox*>("supervision");
    ASSERT_TRUE(supervision->isChecked());
    supervision->click();
    loop.runUntilIdle();
    // No answer is queued for the first prompt, so it is cancelled.
    EXPECT_EQ(prompts.passwordPrompts.size(), 1u);
    EXPECT_TRUE(supervision->isChecked()) << "a cancelled switch-off leaves it on";
    prompts.passwordAnswers = {"guard"};
    supervision->click();
    // The box follows the account's setting, so it changes only after the loop has checked the
    // password.
    EXPECT_TRUE(supervision->isChecked()) << "not before the password was checked";
    loop.runUntilIdle();
    EXPECT_FALSE(supervision->isChecked());
}

struct PlacementCase {
    const char* name;
    QRect icon;
    QPoint expected;
};

class PopoverPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PopoverPlacementTest, UnderTheIconElseTopCentreAndOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    // The popover is 300 x 200 on a 1920 x 1080 screen.
    EXPECT_EQ(QtLockTrayItem::popoverPosition(GetParam().icon, QSize(300, 200), screen),
              GetParam().expected);
}

// TopPanel: icon centre 1012 - 150 = 862, just under the icon at y = 24. BottomPanel: under the
// icon would end past 1080, so the popover goes above it at 1050 - 200 = 850. AtTheRightEdge: 1760
// is clamped to 1920 - 300 = 1620. NoGeometry: top centre, (1920 - 300) / 2 = 810.
INSTANTIATE_TEST_SUITE_P(
    Positions, PopoverPlacementTest,
    ::testing::Values(PlacementCase{"TopPanel", QRect(1000, 0, 24, 24), QPoint(862, 24)},
                      PlacementCase{"BottomPanel", QRect(1000, 1050, 24, 30), QPoint(862, 850)},
                      PlacementCase{"AtTheRightEdge", QRect(1900, 0, 20, 24), QPoint(1620, 24)},
                      PlacementCase{"NoGeometry", QRect(), QPoint(810, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
