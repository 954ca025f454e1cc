// The auto-unlock controller over the real Bluetooth central and a
// simulated phone that answers over simulated GATT: only the phone that
// holds the shared secret and sends the code of now unlocks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/BLECentralPhoneVerification.hpp"
#include "events/NotificationNames.hpp"
#include "lock/AutoUnlockController.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "proximity/BLECentralService.hpp"
#include "testing/SimUnlockDesk.hpp"

namespace corvane {
namespace {

constexpr std::string_view kPhone = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
constexpr std::string_view kSecret =
    "5ec2e7a1b0c4d9f8e7a6b5c4d3e2f10011223344556677889900aabbccddeeff";
constexpr std::string_view kOtherSecret =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

struct Return {
    const char* name;
    std::string_view phoneSecret;
    // The phone sends the code of this step (0: now) instead of an honest one.
    std::optional<std::int64_t> sendsStep;
    bool unlocks;
};

class PhoneReturnUnlockTest : public testing::SimUnlockDesk,
                              public ::testing::TestWithParam<Return> {
  protected:
    PhoneReturnUnlockTest() {
        loop.runUntilIdle();
        central.configure(kPhone, -75.0, -60.0);
        central.setAuthSharedSecretHex(std::string(kSecret));
        screen.locked = true;
        keep(Keychain::sessionPasswordService, "abc");
    }

    NotificationCenter center;
    SimBluetoothCentral radio{loop};
    BLECentralService central{radio, center, loop, loop};
    BLECentralPhoneVerification verification{central, loop};
    PasswordItem closePassword{keychain, Keychain::closeProtectionService, kLogin};
    AutoUnlockController controller{AutoUnlockController::Collaborators{
        center, loop, screen, verification, unlocker, sessionPassword, closePassword}};
    std::vector<bool> checks;
    Subscription heard =
        center.subscribe(notification::authCheckCompleted, [this](const Notification& n) {
            checks.push_back(n.payload.boolValue(payload::authenticated).value_or(false));
        });
};

TEST_P(PhoneReturnUnlockTest, OnlyTheRightCodeUnlocks) {
    const Return& r = GetParam();
    SimPhone phone{
        radio, loop, loop, "phone", *BluetoothUuid::parse(kPhone), std::string(r.phoneSecret)};
    if (r.sendsStep) {
        phone.scriptNext(SimOperation::sendCode, SimReply::sending(phone.codeAt(*r.sendsStep)));
    }
    controller.start("pro");
    for (int i = 0; i < 6; ++i) {
        phone.advertise(-50);
        loop.advanceSeconds(0.5);
    }
    loop.advanceSeconds(10);  // past the verification's time limit
    EXPECT_EQ(checks, std::vector<bool>{r.unlocks});
    EXPECT_EQ(!screen.locked, r.unlocks);
    EXPECT_EQ(screen.unlockRequests, r.unlocks ? 1 : 0);
    EXPECT_EQ(keyboard.requests, 0);
}

INSTANTIATE_TEST_SUITE_P(Phones, PhoneReturnUnlockTest,
                         ::testing::Values(Return{"honestPhone", kSecret, std::nullopt, true},
                                           Return{"neighbouringStepStillAccepted", kSecret, 1,
                                                  true},
                                           Return{"otherSecret", kOtherSecret, std::nullopt, false},
                                           Return{"replayedOldCode", kSecret, -2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
