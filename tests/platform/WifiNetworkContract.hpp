#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/WifiNetwork.hpp"

// What every WifiNetwork must do, written once and run against each backend.
// A backend's test file supplies a World:
//
//   struct World {
//       WifiNetwork& wifi();
//       std::string interfaceName() const;        // the Wi-Fi interface's name
//       void join(const std::string& ssid);        // the computer joins a network
//       void leave();                              // and leaves it
//       bool runUntil(std::function<bool()>);      // runs the loop, bounded
//       void runAWhile();                          // lets anything pending arrive
//   };
//
// and instantiates the suite:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, WifiNetworkContract, World);

namespace corvane::testing {

template <typename World>
class WifiNetworkContract : public ::testing::Test {
  protected:
    WifiNetwork& wifi() { return world.wifi(); }

    // Whether the backend comes to name `ssid` (none: no network) by itself.
    bool comesToName(const std::optional<std::string>& ssid) {
        return world.runUntil([&] { return wifi().status().ssid == ssid; });
    }

    World world;
};

TYPED_TEST_SUITE_P(WifiNetworkContract);

TYPED_TEST_P(WifiNetworkContract, PermissionIsGrantedAndServicesAreOn) {
    EXPECT_EQ(this->wifi().authorization(), WifiNetwork::Authorization::authorizedAlways);
    EXPECT_TRUE(this->wifi().locationServicesEnabled());
}

TYPED_TEST_P(WifiNetworkContract, JoinedNetworkIsNamedWithItsInterface) {
    this->world.join("Home");
    ASSERT_TRUE(this->comesToName("Home"));
    const auto status = this->wifi().status();
    EXPECT_EQ(status.interfaceName, this->world.interfaceName());
    EXPECT_EQ(status.poweredOn, true);
}

TYPED_TEST_P(WifiNetworkContract, LeavingLeavesNoNameButTheInterface) {
    this->world.join("Home");
    ASSERT_TRUE(this->comesToName("Home"));
    this->world.leave();
    ASSERT_TRUE(this->comesToName(std::nullopt));
    EXPECT_EQ(this->wifi().status().interfaceName, this->world.interfaceName());
    EXPECT_EQ(this->wifi().status().poweredOn, true);
}

TYPED_TEST_P(WifiNetworkContract, SwitchingNamesTheNewNetwork) {
    this->world.join("Home");
    ASSERT_TRUE(this->comesToName("Home"));
    this->world.join("Office");
    ASSERT_TRUE(this->comesToName("Office"));
    // And it stays there: nothing of the old network comes back later.
    this->world.runAWhile();
    EXPECT_EQ(this->wifi().status().ssid, "Office");
}

REGISTER_TYPED_TEST_SUITE_P(WifiNetworkContract, PermissionIsGrantedAndServicesAreOn,
                            JoinedNetworkIsNamedWithItsInterface,
                            LeavingLeavesNoNameButTheInterface, SwitchingNamesTheNewNetwork);

}  // namespace corvane::testing
