// The tray's icon is drawn again only when its colour changes: a phone that
// keeps reporting the same proximity (each reading comes with a proximity
// notification) must not make the tray host repaint, in the tray or in the
// window that stands in for it.
#include <optional>
#include <string>

#include "QtUiFixture.hpp"
#include "ui/qt/QtLockTrayItem.hpp"

namespace corvane::testing {
namespace {

struct TrayKind {
    const char* name;
    bool trayAvailable;
};

class LockTrayIconTest : public QtUiFixture, public ::testing::WithParamInterface<TrayKind> {};

TEST_P(LockTrayIconTest, DrawnOnceAtTheStartThenOnlyWhenTheColourChanges) {
    QtLockTrayItem item([this](LockPopoverHost& host) { return lockMenu(host, l10n); }, nullptr,
                        GetParam().trayAvailable);
    item.start();
    loop.runUntilIdle();
    EXPECT_EQ(item.iconDraws(), 1) << "the grey icon of an unknown phone";

    struct Step {
        std::optional<ProximityState> state;  // none: another update of the popover
        double rssi;
        int draws;  // in all, after this step
    };
    const Step steps[] = {
        {ProximityState::unknown, 0, 1},     {ProximityState::lost, 0, 1},
        {ProximityState::near, -50, 2},      {ProximityState::near, -52, 2},
        {ProximityState::near, -48, 2},      {std::nullopt, 0, 2},
        {ProximityState::inBetween, -68, 3}, {ProximityState::inBetween, -69, 3},
        {ProximityState::away, -85, 4},      {ProximityState::away, -90, 4},
        {ProximityState::lost, 0, 5},        {ProximityState::unknown, 0, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state
                         ? std::string(toString(*step.state)) + " " + std::to_string(step.rssi)
                         : std::string("supervision switched"));
        if (step.state) {
            post(notification::proximityChanged, NotificationPayload()
                                                     .set(payload::state, *step.state)
                                                     .set(payload::rssi, step.rssi));
        } else {
            post(notification::supervisionConfigChanged);
        }
        loop.runUntilIdle();
        EXPECT_EQ(item.iconDraws(), step.draws);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, LockTrayIconTest,
                         ::testing::Values(TrayKind{"Tray", true},
                                           TrayKind{"FallbackWindow", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
