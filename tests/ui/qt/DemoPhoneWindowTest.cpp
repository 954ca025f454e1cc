// The demo phone window on virtual time: its buttons and lines follow the
// simulated phone along each walk and the simulated session's lock, and a
// picture of it in each language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>

#include "QtWidgetsTesting.hpp"
#include "demo/DemoPhone.hpp"
#include "demo/DemoPhoneWindow.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "platform/sim/SimScreenSession.hpp"
#include "support/Localization.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

class DemoPhoneWindowTest : public ::testing::Test,
                            public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override { window.show(); }

    QString text(const char* key) const { return QString::fromStdString(l10n.text(L10nKey(key))); }
    QString placeShown() const { return window.findChild<QLabel*>("phonePlace")->text(); }
    QString screenShown() const { return window.findChild<QLabel*>("screenState")->text(); }
    QPushButton& button(const char* name) const { return *window.findChild<QPushButton*>(name); }
    void click(const char* name) { QTest::mouseClick(&button(name), Qt::LeftButton); }

    Localization l10n = Localization::forLanguage(GetParam());
    VirtualRunLoop loop;
    SimBluetoothCentral central{loop};
    SimPhone phone{central,
                   loop,
                   loop,
                   "demo-phone",
                   *BluetoothUuid::parse("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"),
                   "00112233445566778899aabbccddeeff"};
    DemoPhone demoPhone{phone, loop};
    SimScreenSession screen{loop};
    DemoPhoneWindow window{demoPhone, screen, l10n};
};

// Each move is offered only where the phone can make it; the place line
// follows the walk's stretches as time passes, not only the clicks.
TEST_P(DemoPhoneWindowTest, ButtonsAndPlaceFollowTheWalks) {
    demoPhone.stayAtDesk();
    EXPECT_EQ(placeShown(), text("demo.phone.place.at_desk"));
    EXPECT_TRUE(button("walkAway").isEnabled());
    EXPECT_FALSE(button("comeBack").isEnabled());

    click("walkAway");
    EXPECT_EQ(placeShown(), text("demo.phone.place.leaving"));
    EXPECT_FALSE(button("walkAway").isEnabled());
    EXPECT_TRUE(button("comeBack").isEnabled());
    loop.advance(seconds(6.9));
    EXPECT_EQ(placeShown(), text("demo.phone.place.leaving"));
    loop.advance(seconds(0.2));
    EXPECT_EQ(placeShown(), text("demo.phone.place.away"));
    EXPECT_TRUE(button("comeBack").isEnabled());

    click("comeBack");
    EXPECT_EQ(placeShown(), text("demo.phone.place.returning"));
    EXPECT_TRUE(button("walkAway").isEnabled());
    EXPECT_FALSE(button("comeBack").isEnabled());
    loop.advance(seconds(4.1));
    EXPECT_EQ(placeShown(), text("demo.phone.place.at_desk"));
    EXPECT_FALSE(button("comeBack").isEnabled());
    // The returning walk's timers are gone: the place stays.
    loop.advance(seconds(60));
    EXPECT_EQ(placeShown(), text("demo.phone.place.at_desk"));
}

// Turning back half way: the walk out starts again from where the phone
// is, and the earlier walk's stretches no longer move it.
TEST_P(DemoPhoneWindowTest, TurningBackOnTheWayReplacesTheWalk) {
    demoPhone.stayAtDesk();
    click("walkAway");
    loop.advance(seconds(3));
    click("comeBack");
    loop.advance(seconds(5));  // the walk out would have gone out of range by now
    EXPECT_EQ(placeShown(), text("demo.phone.place.at_desk"));
    EXPECT_FALSE(demoPhone.comeBack());
}

TEST_P(DemoPhoneWindowTest, ScreenLineFollowsTheSimulatedSession) {
    EXPECT_EQ(screenShown(), text("demo.phone.screen.unlocked"));
    screen.userLocks();
    loop.runUntilIdle();
    EXPECT_EQ(screenShown(), text("demo.phone.screen.locked"));
    screen.userUnlocks();
    loop.runUntilIdle();
    EXPECT_EQ(screenShown(), text("demo.phone.screen.unlocked"));
}

// Closing the window is the demo's quit: it is asked for, and the window
// stays until the quit ends the demo (close protection may refuse it).
TEST_P(DemoPhoneWindowTest, ClosingAsksToQuitAndStays) {
    int quits = 0;
    DemoPhoneWindow closing(demoPhone, screen, l10n, [&] { ++quits; });
    closing.show();
    EXPECT_FALSE(closing.close());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(closing.isVisible());
}

// Pictures for a person to look at: on the desk, and away with the
// session locked.
TEST_P(DemoPhoneWindowTest, Screenshots) {
    const std::string language = GetParam();
    demoPhone.stayAtDesk();
    window.adjustSize();
    testing::saveScreenshot(window.grab(), "demo-phone-window-" + language);
    demoPhone.walkAway();
    loop.advance(seconds(8));
    screen.userLocks();
    loop.runUntilIdle();
    testing::saveScreenshot(window.grab(), "demo-phone-window-away-" + language);
}

INSTANTIATE_TEST_SUITE_P(Languages, DemoPhoneWindowTest, ::testing::Values("en", "es"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace corvane
