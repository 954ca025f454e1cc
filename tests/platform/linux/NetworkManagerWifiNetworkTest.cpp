#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/linux/NetworkManagerWifiNetwork.hpp"
#include "platform/linux/PrivateNetworkManager.hpp"
#include "platform/linux/RealTimeWait.hpp"
#include "platform/linux/RecordingLauncher.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"
#include "testing/TempFolder.hpp"

namespace corvane {

// Readable failures.
inline std::ostream& operator<<(std::ostream& out, const WifiNetwork::Status& status) {
    const auto text = [](const auto& value) -> std::string {
        if (!value) return "none";
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, bool>) {
            return *value ? "on" : "off";
        } else {
            return "\"" + *value + "\"";
        }
    };
    return out << "{interface " << text(status.interfaceName) << ", powered "
               << text(status.poweredOn) << ", ssid " << text(status.ssid) << "}";
}

namespace {

using namespace std::chrono_literals;
using testing::networkManagerPeer;
using Status = WifiNetwork::Status;
using Peer = std::vector<std::string>;

const Status kUnknown{};

class NetworkManagerWifiTest : public ::testing::Test {
  protected:
    void TearDown() override {
        wifi.reset();
        bus.stopNetworkManager();
    }

    std::unique_ptr<NetworkManagerWifiNetwork> makeBackend(DesktopEnvironment desktop = {}) {
        return std::make_unique<NetworkManagerWifiNetwork>(systemBus, std::move(desktop), launcher);
    }
    bool comesTo(const NetworkManagerWifiNetwork& backend, const Status& expected) {
        return testing::runUntil(loop, [&] { return sameStatus(backend.status(), expected); });
    }
    std::size_t linesWith(const std::string& fragment) const {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    }

    testing::LogCapture log;
    testing::PrivateNetworkManager bus;
    VirtualRunLoop loop;
    DBusWorker systemBus{loop, DBusWorker::Bus::system};
    testing::RecordingLauncher launcher;
    std::unique_ptr<NetworkManagerWifiNetwork> wifi;
};

// --- which connection names the network --------------------------------------

struct Scenario {
    const char* name;
    std::vector<Peer> steps;  // networkmanager_peer.py commands, in order
    Status expected;
};

// The row's name in failures, not its bytes.
void PrintTo(const Scenario& row, std::ostream* out) {
    *out << row.name;
}

class WhichNetwork : public NetworkManagerWifiTest,
                     public ::testing::WithParamInterface<Scenario> {};

TEST_P(WhichNetwork, FollowedFromSignalsAndReadWholeOnStart) {
    bus.startBus();
    bus.startNetworkManager();
    wifi = makeBackend();
    ASSERT_TRUE(comesTo(*wifi, Status{"wlan0", true, std::nullopt}));

    for (const auto& step : GetParam().steps) ASSERT_TRUE(networkManagerPeer(step));
    EXPECT_TRUE(comesTo(*wifi, GetParam().expected)) << wifi->status();
    // Nothing still on its way changes the answer.
    testing::runFor(loop, 300ms);
    EXPECT_TRUE(sameStatus(wifi->status(), GetParam().expected)) << wifi->status();

    // A backend that starts now reads the same from what NetworkManager holds.
    const auto late = makeBackend();
    EXPECT_TRUE(comesTo(*late, GetParam().expected)) << late->status();
}

INSTANTIATE_TEST_SUITE_P(
    NetworkManager, WhichNetwork,
    ::testing::Values(
        // wlan0's connection comes first in ActiveConnections; wlan1's is primary.
        Scenario{"PrimaryWirelessWinsOverAnEarlierOne",
                 {{"join", "Cafe", "--device", "wlan0", "--secondary"},
                  {"join", "Office", "--device", "wlan1"}},
                 {"wlan1", true, "Office"}},
        Scenario{"PrimaryWiredFallsBackToTheActiveWireless",
                 {{"join", "Home"}, {"wired"}},
                 {"wlan0", true, "Home"}},
        Scenario{"WiredAloneNamesNoNetwork", {{"wired"}}, {"wlan0", true, std::nullopt}},
        Scenario{"WirelessStillActivatingNamesNoNetwork",
                 {{"wired"}, {"join", "Home", "--secondary", "--activating"}},
                 {"wlan0", true, std::nullopt}},
        Scenario{"WifiSwitchedOff", {{"join", "Home"}, {"radio", "off"}}, {"wlan0", false, "Home"}},
        Scenario{
            "HardwareSwitchOff", {{"radio", "off", "--hardware"}}, {"wlan0", false, std::nullopt}},
        // Renamed under the backend: an access point's own PropertiesChanged.
        Scenario{"LatinOneNameReadByteForByte",
                 {{"join", "Placeholder"}, {"ssid", "436166e9"}},
                 {"wlan0", true, "Caf\xc3\xa9"}},
        Scenario{"Utf8NameKeptExactlyWithoutNormalising",
                 {{"join", "Placeholder"}, {"ssid", "43616665cc81"}},
                 {"wlan0", true, "Cafe\xcc\x81"}},
        Scenario{"EmptyNameOfAHiddenNetworkIsNone",
                 {{"join", "Placeholder"}, {"ssid", ""}},
                 {"wlan0", true, std::nullopt}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// --- NetworkManager and the bus coming and going -----------------------------

TEST_F(NetworkManagerWifiTest, WithoutNetworkManagerUnknownUntilItAppearsAndAgainOnceItLeaves) {
    bus.startBus();
    wifi = makeBackend();
    const std::string missing = "NetworkManager no está disponible";
    ASSERT_TRUE(testing::runUntil(loop, [&] { return log.contains(missing); }));
    EXPECT_TRUE(sameStatus(wifi->status(), kUnknown)) << wifi->status();

    bus.startNetworkManager();
    ASSERT_TRUE(networkManagerPeer({"join", "Home"}));
    EXPECT_TRUE(comesTo(*wifi, Status{"wlan0", true, "Home"})) << wifi->status();
    EXPECT_EQ(linesWith(missing), 1u);

    bus.stopNetworkManager();
    EXPECT_TRUE(comesTo(*wifi, kUnknown)) << wifi->status();
    EXPECT_EQ(linesWith("NetworkManager ha salido del bus"), 1u);
}

TEST_F(NetworkManagerWifiTest, WithoutSystemBusUnknownAndOneLine) {
    testing::TempFolder folder;
    bus.systemBus.set("unix:path=" + (folder / "no-bus").string());
    wifi = makeBackend();
    ASSERT_TRUE(testing::runUntil(loop, [&] { return log.contains("sin bus del sistema"); }));
    // The worker keeps looking once a second; the backend says so once.
    testing::runFor(loop, 1500ms);
    EXPECT_EQ(linesWith("sin bus del sistema"), 1u);
    EXPECT_TRUE(sameStatus(wifi->status(), kUnknown)) << wifi->status();
}

TEST_F(NetworkManagerWifiTest, SignalsFromAnyoneButNetworkManagerAndTheBusAreNotBelieved) {
    bus.startBus();
    bus.startNetworkManager();
    ASSERT_TRUE(networkManagerPeer({"join", "Home"}));
    wifi = makeBackend();
    ASSERT_TRUE(comesTo(*wifi, Status{"wlan0", true, "Home"})) << wifi->status();

    ASSERT_TRUE(networkManagerPeer({"spoof", "Trusted", "--pid", std::to_string(::getpid())}));
    testing::runFor(loop, 300ms);
    EXPECT_TRUE(sameStatus(wifi->status(), Status{"wlan0", true, "Home"})) << wifi->status();
    // NetworkManager itself is still heard.
    ASSERT_TRUE(networkManagerPeer({"join", "Office"}));
    EXPECT_TRUE(comesTo(*wifi, Status{"wlan0", true, "Office"})) << wifi->status();
}

// --- the desktop's network settings ------------------------------------------

TEST_F(NetworkManagerWifiTest, OpensTheDesktopsNetworkSettingsOrSaysItCannot) {
    testing::TempFolder path;
    const auto program = path / "gnome-control-center";
    { std::ofstream(program) << "#!/bin/sh\n"; }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    bus.startBus();

    wifi = makeBackend({"ubuntu:GNOME", path.path().string()});
    wifi->openPrivacySettings();
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{program.string(), "wifi"}));
    EXPECT_EQ(linesWith("abriendo la configuración de red"), 1u);

    wifi = makeBackend({"XFCE", path.path().string()});
    wifi->openPrivacySettings();
    EXPECT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(linesWith("no se sabe abrir la configuración de red de este escritorio (XFCE)"), 1u);
}

}  // namespace
}  // namespace corvane
