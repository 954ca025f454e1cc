#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/BluezBluetoothCentral.hpp"
#include "platform/linux/PrivateBluez.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "proximity/BLECentralService.hpp"
#include "proximity/NotificationRecorder.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::kPhoneService;
using testing::kSecret;
using testing::NotificationRecorder;
using testing::peer;
using testing::PrivateBluez;

class BluezMockTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bluez_.start(); }
    static void TearDownTestSuite() { bluez_.stopAll(); }

    void SetUp() override {
        // The phone computes its code from the real clock.
        loop.setWallTime(std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now()));
        service.setAuthSharedSecretHex(std::string(kSecret));
        ASSERT_TRUE(pumpUntil([&] { return central.state() == BluetoothRadioState::poweredOn; }));
        service.configure(kPhoneService, -75.0, -60.0);
    }

    // Runs what the D-Bus thread posts until `done` holds (real time, bounded).
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        return testing::runUntil(loop, done, limit);
    }

    nlohmann::json discovery() {
        nlohmann::json state;
        pumpUntil([&] {
            const auto text = peer("filter");
            if (!text) return false;
            state = nlohmann::json::parse(*text);
            return state.value("discovering", false);
        });
        return state;
    }

    struct Outcome {
        int calls = 0;
        bool authenticated = false;
        std::optional<std::string> reason;
    };
    Outcome verify() {
        Outcome outcome;
        service.verifyRotatingCode([&](bool ok, std::optional<std::string> reason) {
            ++outcome.calls;
            outcome.authenticated = ok;
            outcome.reason = std::move(reason);
        });
        pumpUntil([&] { return outcome.calls > 0; });
        // Let the disconnection the end of a verification causes come back.
        pumpUntil([&] {
            return central.connectionState(*service.discoveredPeripheral()) ==
                   PeripheralConnectionState::disconnected;
        });
        return outcome;
    }
    std::size_t readings() const { return recorder.named(notification::rssiUpdated).size(); }
    std::optional<double> lastRawRssi() const {
        return recorder.named(notification::rssiUpdated)
            .back()
            ->payload.doubleValue(payload::rawRssi);
    }
    bool hear(int rssi) {
        const std::size_t before = readings();
        if (!peer("rssi " + std::to_string(rssi))) return false;
        return pumpUntil([&] { return readings() > before && lastRawRssi() == double(rssi); });
    }

    static inline PrivateBluez bluez_;

    testing::LogCapture log;
    VirtualRunLoop loop;
    NotificationCenter center;
    NotificationRecorder recorder{center};
    DBusWorker systemBus{loop, DBusWorker::Bus::system};
    BluezBluetoothCentral central{systemBus};
    BLECentralService service{central, center, loop, loop};
};

TEST_F(BluezMockTest, DiscoveryFilterCarriesTheServiceLeTransportAndDuplicates) {
    const auto state = discovery();
    ASSERT_TRUE(state.value("discovering", false)) << state.dump();
    EXPECT_EQ(state["filter"]["UUIDs"], nlohmann::json::array({std::string(kPhoneService)}));
    EXPECT_EQ(state["filter"]["Transport"], "le");
    EXPECT_EQ(state["filter"]["DuplicateData"], true);
}

TEST_F(BluezMockTest, RssiChangesReachTheFilterAndTheNotifications) {
    discovery();
    ASSERT_TRUE(hear(-50));
    EXPECT_EQ(service.currentState(), ProximityState::near);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(hear(-90));
    EXPECT_EQ(service.currentState(), ProximityState::near);  // outliers so far
    ASSERT_TRUE(hear(-91));
    EXPECT_EQ(service.currentState(), ProximityState::away);

    const auto changes = recorder.named(notification::proximityChanged);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]->payload.stateValue(payload::state), ProximityState::near);
    EXPECT_EQ(changes[1]->payload.stateValue(payload::state), ProximityState::away);
    EXPECT_EQ(changes[1]->payload.doubleValue(payload::rssi), -91.0);
    EXPECT_EQ(changes[1]->payload.stringValue(payload::peripheralUUID),
              "6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
}

// BlueZ signals no RSSI that repeats, so a phone lying still on the desk
// shows up only through the data it advertises. The service runs on virtual
// time, advanced between the phone's advertisements; the bus is real.
TEST_F(BluezMockTest, APhoneAtRestStaysNearWhileItsAdvertisedDataChanges) {
    discovery();
    ASSERT_TRUE(hear(-50));
    ASSERT_EQ(service.currentState(), ProximityState::near);

    for (const char* property : {"ServiceData", "ManufacturerData"}) {
        SCOPED_TRACE(property);
        for (int second = 5; second <= 60; second += 5) {
            loop.advanceSeconds(5);
            const std::size_t before = readings();
            ASSERT_TRUE(
                peer(std::string("heard-again ") + property + " " + std::to_string(second)));
            ASSERT_TRUE(pumpUntil([&] { return readings() > before; }))
                << "not heard at " << second << " s";
            EXPECT_EQ(lastRawRssi(), -50.0) << "the last RSSI BlueZ gave";
        }
        EXPECT_EQ(service.currentState(), ProximityState::near);
        EXPECT_TRUE(recorder.named(notification::peripheralLost).empty());
    }

    // Without those changes the same phone is lost: what kept it near was
    // counting them.
    loop.advanceSeconds(35);
    EXPECT_EQ(service.currentState(), ProximityState::lost);
}

TEST_F(BluezMockTest, APhoneBlueZForgetsIsLostAtOnceAndNearAgainWhenHeardAnew) {
    discovery();
    ASSERT_TRUE(hear(-50));
    const MonoTime heardAt = loop.now();
    recorder.clear();

    ASSERT_TRUE(peer("forget"));
    ASSERT_TRUE(pumpUntil([&] { return service.currentState() == ProximityState::lost; }));
    pumpUntil([] { return false; }, 200ms);  // anything else on its way
    EXPECT_EQ(loop.now(), heardAt) << "lost without waiting for the timeout";
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{std::string(notification::proximityChanged),
                                        std::string(notification::peripheralLost)}));
    EXPECT_TRUE(log.contains("BLECentralService: teléfono perdido -- "));

    // BlueZ makes a new object for the phone when it hears it again.
    ASSERT_TRUE(peer("return " + std::string(kPhoneService) + " -50"));
    ASSERT_TRUE(pumpUntil([&] { return service.currentState() == ProximityState::near; }));
    EXPECT_EQ(service.discoveredPeripheral(), "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
    EXPECT_EQ(lastRawRssi(), -50.0);
}

TEST_F(BluezMockTest, VerificationSucceedsWithTheCodeThePhoneComputes) {
    discovery();
    ASSERT_TRUE(hear(-50));
    ASSERT_TRUE(peer("code right " + std::string(kSecret)));
    const Outcome outcome = verify();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.authenticated) << outcome.reason.value_or("");
    EXPECT_EQ(outcome.reason, std::nullopt);
    EXPECT_FALSE(log.contains(kSecret));
}

TEST_F(BluezMockTest, AWrongCodeFailsWithTheNoMatchReason) {
    discovery();
    ASSERT_TRUE(hear(-50));
    ASSERT_TRUE(peer("code wrong " + std::string(kSecret)));
    const Outcome outcome = verify();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.authenticated);
    EXPECT_EQ(outcome.reason, "el código leído (8 bytes) no coincide con ningún HMAC esperado");
}

// --- signals only bluetoothd or the bus may send ------------------------------

struct Forgery {
    const char* name;
    const char* kind;  // what bluez_peer.py forges
};

// The row's name in failures, not its bytes.
void PrintTo(const Forgery& row, std::ostream* out) {
    *out << row.name;
}

class ForgedSignals : public BluezMockTest, public ::testing::WithParamInterface<Forgery> {};

// Any process on the system bus may send a signal straight to our connection,
// whatever sender the match rule names. Believed, a forged sighting would keep
// a phone near that has gone, and a forged removal would lock the screen.
TEST_P(ForgedSignals, SentStraightToUsChangeNothingWhileBlueZIsStillHeard) {
    discovery();
    ASSERT_TRUE(hear(-50));
    ASSERT_EQ(service.currentState(), ProximityState::near);
    recorder.clear();

    ASSERT_TRUE(peer(std::string("forge ") + GetParam().kind + " " + std::to_string(::getpid())))
        << "no connection of this process to send to";
    // bluetoothd's next report, sent after the forgery, is the only news.
    ASSERT_TRUE(hear(-60));
    EXPECT_EQ(recorder.names(), std::vector<std::string>{std::string(notification::rssiUpdated)});
    EXPECT_EQ(service.currentState(), ProximityState::near);
    EXPECT_EQ(central.state(), BluetoothRadioState::poweredOn);
}

INSTANTIATE_TEST_SUITE_P(BlueZ, ForgedSignals,
                         ::testing::Values(Forgery{"DevicePropertiesWithANearRssi", "rssi"},
                                           Forgery{"DeviceObjectRemoved", "removed"},
                                           Forgery{"NameOwnerLeftNotFromTheBus", "owner"}),
                         [](const ::testing::TestParamInfo<Forgery>& info) {
                             return info.param.name;
                         });

// The system bus ending (a restart of the bus daemon) must not take the
// application down: the radio reads as off until the bus and BlueZ are back.
TEST(BluezBusLossTest, RadioReadsOffWhileTheBusIsGoneAndComesBackWithIt) {
    char folder[] = "/tmp/corvane-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string address = std::string("unix:path=") + folder + "/system_bus_socket";
    PrivateBluez bluez;
    bluez.start(address);

    testing::LogCapture log;
    VirtualRunLoop loop;
    DBusWorker systemBus{loop, DBusWorker::Bus::system};
    BluezBluetoothCentral central{systemBus};
    auto pumpUntil = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.waitForPosted(50ms);
        }
        return true;
    };
    EXPECT_TRUE(pumpUntil([&] { return central.state() == BluetoothRadioState::poweredOn; }));

    bluez.stopAll();
    EXPECT_TRUE(pumpUntil([&] {
        return log.contains(
                   "BluezBluetoothCentral: se perdió la conexión con el bus del sistema") &&
               central.state() == BluetoothRadioState::poweredOff;
    }));

    ::unlink((std::string(folder) + "/system_bus_socket").c_str());
    bluez.start(address);
    EXPECT_TRUE(pumpUntil([&] { return central.state() == BluetoothRadioState::poweredOn; }));

    bluez.stopAll();
    ::unlink((std::string(folder) + "/system_bus_socket").c_str());
    ::rmdir(folder);
}

}  // namespace
}  // namespace corvane
