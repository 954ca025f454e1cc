/*
 * Drives a simulated phone through a BLE central and a ReturnVerification on a virtual clock, and
 * compares the auth-check notifications heard with what each walk expects. Each walk feeds signal
 * readings half a second apart, then waits ten seconds more. In the listed walks a check comes
 * only when the verification was started and the phone went away and came back, and a central
 * secret unlike the phone's makes that single check fail with a reason.
 */
#include <gtest/gtest.h>

#include <vector>

#include "events/NotificationNames.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "proximity/BLECentralService.hpp"
#include "support/VirtualRunLoop.hpp"
#include "unlock/ReturnVerification.hpp"

namespace corvane {
namespace {

constexpr std::string_view kPhone = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
constexpr std::string_view kSecret =
    "5ec2e7a1b0c4d9f8e7a6b5c4d3e2f10011223344556677889900aabbccddeeff";

// One auth check as announced.
struct Check {
    bool authenticated = false;
    std::optional<std::string> reason;
    friend bool operator==(const Check&, const Check&) = default;
};

struct Walk {
    const char* name;
    bool started;
    std::vector<int> readings;  // dBm, one every 0.5 s
    std::string_view centralSecret;
    std::vector<Check> expected;
};

class ReturnVerificationTest : public ::testing::TestWithParam<Walk> {
  protected:
    // Pending work from construction runs before the central is configured with the phone and two
    // signal levels; the walks use -50, above both, and -85, below both.
    ReturnVerificationTest() {
        loop.runUntilIdle();
        central.configure(kPhone, -75.0, -60.0);
    }

    // Members are built in declaration order: the clock and center come before the radio, phone,
    // central and verification that take them, and the subscription comes last.
    VirtualRunLoop loop;
    NotificationCenter center;
    SimBluetoothCentral radio{loop};
    SimPhone phone{radio, loop, loop, "phone", *BluetoothUuid::parse(kPhone), std::string(kSecret)};
    BLECentralService central{radio, center, loop, loop};
    ReturnVerification verification{central, center, loop};
    std::vector<Check> checks;
    Subscription heard =
        center.subscribe(notification::authCheckCompleted, [this](const Notification& n) {
            auto reason = n.payload.stringValue(payload::reason);
            // A notification lacking the authenticated flag is recorded as a failure, and the
            // reason is kept only when the payload has one.
            checks.push_back({n.payload.boolValue(payload::authenticated).value_or(false),
                              reason ? std::optional<std::string>(*reason) : std::nullopt});
        });
};

TEST_P(ReturnVerificationTest, APhoneBackNearAfterBeingAwayProvesItselfOnce) {
    const auto& walk = GetParam();
    // An empty secret leaves the central without one set here.
    if (!walk.centralSecret.empty())
        central.setAuthSharedSecretHex(std::string(walk.centralSecret));
    if (walk.started) {
        verification.start();
        verification.start();  // a second start adds no second listener
    }
    for (const int rssi : walk.readings) {
        phone.advertise(rssi);
        loop.advanceSeconds(0.5);
    }
    loop.advanceSeconds(10);  // past the verification's time limit
    EXPECT_EQ(checks, walk.expected);
}

const std::vector<int> kAwayAndBack = {-50, -50, -50, -85, -85, -85, -85, -50, -50, -50, -50};
// Never drops to -85, so there is no return to verify.
const std::vector<int> kStaysNear = {-50, -50, -50, -50, -50};

INSTANTIATE_TEST_SUITE_P(
    Walks, ReturnVerificationTest,
    ::testing::Values(Walk{"awayAndBack", true, kAwayAndBack, kSecret, {{true, std::nullopt}}},
                      Walk{"neverAway", true, kStaysNear, kSecret, {}},
                      Walk{"notStarted", false, kAwayAndBack, kSecret, {}},
                      Walk{"wrongSecret",
                           true,
                           kAwayAndBack,
                           "00112233445566778899aabbccddeeff",
                           {{false,
                             "el código leído (8 bytes) no coincide con ningún HMAC esperado"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
