// The tray's lock item without the toolkit: the popover's state from the
// notifications and the account's phone list on the reference service, the
// icon's redraws, and the four actions.
#include <gtest/gtest.h>

#include "UiFixture.hpp"
#include "ui/LockMenuModel.hpp"
#include "ui/LockPopoverHost.hpp"

namespace corvane::testing {
namespace {

class RecordingHost final : public LockPopoverHost {
  public:
    std::vector<std::string> calls;
    void closePopover() override { calls.push_back("closePopover"); }
    void bringMainWindowForward() override { calls.push_back("bringMainWindowForward"); }
};

class LockMenuModelTest : public UiFixture {
  protected:
    LockMenuModelTest() {
        redraw = model.iconChanged.connect([this](LockIconColour c) { redraws.push_back(c); });
    }
    void proximity(std::optional<ProximityState> state) {
        NotificationPayload p;
        if (state) p.set(payload::state, *state);
        notifications.post(notification::proximityChanged, nullptr, p);
    }
    void pairedUUIDChanged() { notifications.post(notification::peripheralUUIDChanged, nullptr); }
    const MenuBarPopoverState& state() { return model.popoverState(); }

    RecordingHost host;
    LockMenuModel model{LockMenuModel::Collaborators{notifications, defaults, l10n, config,
                                                     remoteRequests, closeProtection, host}};
    std::vector<LockIconColour> redraws;
    Connection redraw;
};

TEST_F(LockMenuModelTest, WithoutAPairedPhoneTheTitleIsGenericAndThereIsNoBattery) {
    model.start();
    loop.runUntilIdle();
    EXPECT_EQ(state().presenceTitle(), "Presence: Unknown");
    EXPECT_EQ(state().batteryText(), std::nullopt);
    EXPECT_TRUE(state().supervisionEnabled()) << "the cached flag's default";
    EXPECT_TRUE(http.requests.empty()) << "no phone to look up";
    proximity(ProximityState::away);
    EXPECT_EQ(state().presenceTitle(), "Presence: Away");
}

TEST_F(LockMenuModelTest, ThePairedPhoneNamesTheTitleAndShowsItsBattery) {
    signedUpAndRegistered();
    phonePaired({{"custom_name", "Ana's phone"}, {"battery_level", 80}, {"is_charging", true}});
    model.start();
    loop.runUntilIdle();
    ASSERT_TRUE(model.pairedMobile());
    EXPECT_EQ(state().presenceTitle(), "Ana's phone: Unknown");
    EXPECT_EQ(state().batteryText(), "Battery: 80% ⚡");
    proximity(ProximityState::near);
    EXPECT_EQ(state().presenceTitle(), "Ana's phone: Near");

    // Unpaired: the cache loses the identifier and the central says so.
    defaults.remove(MacDeviceConfigService::cachedPeripheralUUIDKey);
    pairedUUIDChanged();
    EXPECT_EQ(state().presenceTitle(), "Presence: Near");
    EXPECT_EQ(state().batteryText(), std::nullopt);
}

TEST_F(LockMenuModelTest, AnOvertakenPhoneListDoesNotBringThePhoneBack) {
    signedUpAndRegistered();
    phonePaired({{"custom_name", "Ana's phone"}, {"battery_level", 50}});
    model.start();  // its list is still on the way
    defaults.remove(MacDeviceConfigService::cachedPeripheralUUIDKey);
    pairedUUIDChanged();
    loop.runUntilIdle();
    EXPECT_FALSE(model.pairedMobile());
    EXPECT_EQ(state().batteryText(), std::nullopt);
}

TEST_F(LockMenuModelTest, APhoneMissingFromTheListIsNoPhone) {
    signedUpAndRegistered();
    phonePaired({{"custom_name", "Ana's phone"}});
    defaults.set(MacDeviceConfigService::cachedPeripheralUUIDKey,
                 "00000000-0000-4000-8000-000000000000");
    model.start();
    loop.runUntilIdle();
    EXPECT_FALSE(model.pairedMobile());
    EXPECT_EQ(state().presenceTitle(), "Presence: Unknown");
}

TEST_F(LockMenuModelTest, TheIconIsRedrawnOnlyWhenItsColourChanges) {
    model.start();
    EXPECT_EQ(model.iconColour(), LockIconColour::grey);
    for (auto s : {ProximityState::near, ProximityState::near, ProximityState::inBetween,
                   ProximityState::away, ProximityState::away, ProximityState::lost,
                   ProximityState::unknown}) {
        proximity(s);
    }
    proximity(std::nullopt);
    EXPECT_EQ(redraws, (std::vector{LockIconColour::green, LockIconColour::orange,
                                    LockIconColour::red, LockIconColour::grey}));
    EXPECT_EQ(model.lastProximityState(), std::nullopt) << "a state-less event is no state";
}

TEST_F(LockMenuModelTest, StartsOnce) {
    model.start();
    model.start();
    proximity(ProximityState::near);
    EXPECT_EQ(redraws.size(), 1u);
}

TEST_F(LockMenuModelTest, SupervisionSwitchFollowsTheCachedFlag) {
    model.start();
    int changes = 0;
    auto c = model.popoverState().changed.connect([&] { ++changes; });
    defaults.set(MacDeviceConfigService::cachedSupervisionEnabledKey, false);
    notifications.post(notification::supervisionConfigChanged, nullptr,
                       NotificationPayload().set(payload::enabled, false));
    EXPECT_FALSE(state().supervisionEnabled());
    EXPECT_EQ(changes, 1);
}

TEST_F(LockMenuModelTest, SwitchingSupervisionOffWithThePasswordPromptCancelledLeavesItOn) {
    saveInStore(Keychain::closeProtectionService, "close secret");
    defaults.set(MacDeviceConfigService::cachedRequirePasswordForSupervisionKey, true);
    model.start();
    model.toggleSupervision();  // nothing scripted: the prompt is cancelled
    loop.runUntilIdle();
    EXPECT_EQ(prompts.passwordPrompts.size(), 1u);
    EXPECT_TRUE(state().supervisionEnabled());
    EXPECT_TRUE(config.cachedSupervisionEnabled());

    prompts.passwordAnswers = {"close secret"};
    model.toggleSupervision();
    loop.runUntilIdle();
    EXPECT_FALSE(state().supervisionEnabled());
    model.toggleSupervision();  // back on: never asked
    loop.runUntilIdle();
    EXPECT_TRUE(state().supervisionEnabled());
    EXPECT_EQ(prompts.passwordPrompts.size(), 2u);
}

TEST_F(LockMenuModelTest, LockNowIsTheRemoteLockAndOpenRaisesTheMainWindow) {
    model.lockNow();
    EXPECT_EQ(remoteRequests.locks, 1);
    model.openMainWindow();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"closePopover", "bringMainWindowForward"}));
}

TEST_F(LockMenuModelTest, QuitGoesThroughCloseProtection) {
    const struct {
        const char* name;
        std::optional<std::string> saved;
        std::optional<std::string> typed;
        bool quits;
    } rows[] = {
        {"NoPasswordQuitsAtOnce", std::nullopt, std::nullopt, true},
        {"Cancelled", "close secret", std::nullopt, false},
        {"WrongPassword", "close secret", "close", false},
        {"RightPassword", "close secret", "close secret", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        keychain.items.clear();
        if (row.saved) saveInStore(Keychain::closeProtectionService, *row.saved);
        shell = SimApplicationShell();
        terminationAllowed = false;
        host.calls.clear();
        prompts.passwordAnswers = {row.typed};
        model.quit();
        loop.runUntilIdle();
        EXPECT_EQ(host.calls, std::vector<std::string>{"closePopover"});
        EXPECT_EQ(shell.terminated, row.quits);
        EXPECT_EQ(terminationAllowed, row.quits);
    }
}

}  // namespace
}  // namespace corvane::testing
