#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/BluetoothCentral.hpp"
#include "platform/BluetoothCentralDelegate.hpp"

// What every BluetoothCentral must do, written once and run against each
// backend. A backend's test file supplies a World:
//
//   struct World {
//       BluetoothCentral& central();
//       PeripheralId phone() const;            // the one peripheral around
//       PeripheralId unknownPeripheral() const;
//       BluetoothUuid phoneService() const;    // what the phone advertises
//       BluetoothUuid otherService() const;    // what nobody advertises
//       BluetoothUuid codeCharacteristic() const;
//       void advertise(int rssi);              // the phone is heard once
//       void forget();                         // the radio drops the phone, unheard too long
//       bool runUntil(std::function<bool()>);  // runs the loop, bounded
//       void runAWhile();                      // lets anything pending arrive
//       bool isCurrentCode(const Bytes&) const;
//   };
//
// and instantiates the suite:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, BluetoothCentralContract, World);

namespace corvane::testing {

// Writes down everything a central reports, and whether any report arrived
// inside a call the test made (a central must report later, on the loop).
class RecordingDelegate final : public BluetoothCentralDelegate {
  public:
    struct Link {
        PeripheralId peripheral;
        OptionalBluetoothError error;
    };

    std::vector<BluetoothRadioState> states;
    std::vector<std::pair<PeripheralId, int>> discoveries;
    std::vector<PeripheralId> losses;
    std::vector<PeripheralId> connects;
    std::vector<Link> failures;
    std::vector<Link> disconnects;
    std::vector<std::vector<GattService>> services;
    std::vector<std::vector<GattCharacteristic>> characteristics;
    std::vector<OptionalBluetoothError> notificationStates;
    std::vector<std::optional<Bytes>> values;
    int reportsInsideACall = 0;

    // Runs `call` (an operation on the central) and notes any report that
    // arrives before it returns.
    template <typename Call>
    void during(Call call) {
        inCall_ = true;
        call();
        inCall_ = false;
    }

    void centralDidUpdateState(BluetoothRadioState state) override {
        note();
        states.push_back(state);
    }
    void centralDidDiscover(const PeripheralId& peripheral, int rssi) override {
        note();
        discoveries.emplace_back(peripheral, rssi);
    }
    void centralDidLosePeripheral(const PeripheralId& peripheral) override {
        note();
        losses.push_back(peripheral);
    }
    void centralDidConnect(const PeripheralId& peripheral) override {
        note();
        connects.push_back(peripheral);
    }
    void centralDidFailToConnect(const PeripheralId& peripheral,
                                 const OptionalBluetoothError& error) override {
        note();
        failures.push_back({peripheral, error});
    }
    void centralDidDisconnect(const PeripheralId& peripheral,
                              const OptionalBluetoothError& error) override {
        note();
        disconnects.push_back({peripheral, error});
    }
    void peripheralDidDiscoverServices(const PeripheralId&, const std::vector<GattService>& found,
                                       const OptionalBluetoothError&) override {
        note();
        services.push_back(found);
    }
    void peripheralDidDiscoverCharacteristics(const PeripheralId&, const GattService&,
                                              const std::vector<GattCharacteristic>& found,
                                              const OptionalBluetoothError&) override {
        note();
        characteristics.push_back(found);
    }
    void peripheralDidUpdateNotificationState(const PeripheralId&, const GattCharacteristic&,
                                              const OptionalBluetoothError& error) override {
        note();
        notificationStates.push_back(error);
    }
    void peripheralDidUpdateValue(const PeripheralId&, const GattCharacteristic&,
                                  const std::optional<Bytes>& value,
                                  const OptionalBluetoothError&) override {
        note();
        values.push_back(value);
    }

  private:
    void note() {
        if (inCall_) ++reportsInsideACall;
    }
    bool inCall_ = false;
};

template <typename World>
class BluetoothCentralContract : public ::testing::Test {
  protected:
    void SetUp() override {
        reports.during([&] { central().setDelegate(&reports); });
        ASSERT_TRUE(world.runUntil([&] {
            return !reports.states.empty() &&
                   reports.states.back() == BluetoothRadioState::poweredOn;
        })) << "the radio never reported itself on";
    }
    void TearDown() override {
        EXPECT_EQ(reports.reportsInsideACall, 0) << "a report arrived inside the call causing it";
        central().setDelegate(nullptr);
    }

    BluetoothCentral& central() { return world.central(); }
    void scanForThePhone() {
        reports.during([&] { central().scanForPeripherals({world.phoneService()}, true); });
    }
    void connectToThePhone() {
        reports.during([&] { central().connect(world.phone()); });
        ASSERT_TRUE(world.runUntil([&] { return !reports.connects.empty(); }));
    }
    bool heardWith(int rssi) const {
        for (const auto& [peripheral, heard] : reports.discoveries) {
            if (heard == rssi) return true;
        }
        return false;
    }

    World world;
    RecordingDelegate reports;
};

TYPED_TEST_SUITE_P(BluetoothCentralContract);

TYPED_TEST_P(BluetoothCentralContract, EveryAdvertisementOfTheScannedServiceArrivesWithItsRssi) {
    this->scanForThePhone();
    for (int rssi : {-50, -61, -72}) {
        this->reports.during([&] { this->world.advertise(rssi); });
        ASSERT_TRUE(this->world.runUntil([&] { return this->heardWith(rssi); })) << rssi;
    }
    for (const auto& [peripheral, rssi] : this->reports.discoveries) {
        EXPECT_EQ(peripheral, this->world.phone());
    }
}

TYPED_TEST_P(BluetoothCentralContract, AScanForAnotherServiceHearsNothing) {
    this->reports.during(
        [&] { this->central().scanForPeripherals({this->world.otherService()}, true); });
    this->reports.during([&] { this->world.advertise(-50); });
    this->world.runAWhile();
    EXPECT_TRUE(this->reports.discoveries.empty());
}

TYPED_TEST_P(BluetoothCentralContract, AForgottenPeripheralIsReportedLostOnce) {
    this->scanForThePhone();
    this->reports.during([&] { this->world.advertise(-50); });
    ASSERT_TRUE(this->world.runUntil([&] { return this->heardWith(-50); }));

    this->reports.during([&] { this->world.forget(); });
    ASSERT_TRUE(this->world.runUntil([&] { return !this->reports.losses.empty(); }));
    this->world.runAWhile();
    EXPECT_EQ(this->reports.losses, std::vector<PeripheralId>{this->world.phone()});
}

// The delegate never heard of it, so there is nothing to take back.
TYPED_TEST_P(BluetoothCentralContract, ForgettingAPeripheralNeverReportedIsNoNews) {
    this->reports.during(
        [&] { this->central().scanForPeripherals({this->world.otherService()}, true); });
    this->reports.during([&] { this->world.advertise(-50); });
    this->reports.during([&] { this->world.forget(); });
    this->world.runAWhile();
    EXPECT_TRUE(this->reports.discoveries.empty());
    EXPECT_TRUE(this->reports.losses.empty());
}

TYPED_TEST_P(BluetoothCentralContract, AConnectionWalksToTheCodeCharacteristicAndItsValue) {
    auto& world = this->world;
    auto& reports = this->reports;
    auto& central = this->central();
    ASSERT_NO_FATAL_FAILURE(this->connectToThePhone());
    EXPECT_EQ(reports.connects.front(), world.phone());
    EXPECT_EQ(central.connectionState(world.phone()), PeripheralConnectionState::connected);

    reports.during([&] { central.discoverServices(world.phone(), {world.phoneService()}); });
    ASSERT_TRUE(world.runUntil([&] { return !reports.services.empty(); }));
    ASSERT_EQ(reports.services.front().size(), 1u);
    const GattService service = reports.services.front().front();
    EXPECT_EQ(service.uuid, world.phoneService());

    reports.during([&] {
        central.discoverCharacteristics(world.phone(), service, {world.codeCharacteristic()});
    });
    ASSERT_TRUE(world.runUntil([&] { return !reports.characteristics.empty(); }));
    ASSERT_EQ(reports.characteristics.front().size(), 1u);
    const GattCharacteristic code = reports.characteristics.front().front();
    EXPECT_EQ(code.uuid, world.codeCharacteristic());

    reports.during([&] { central.setNotifyValue(world.phone(), code, true); });
    ASSERT_TRUE(world.runUntil(
        [&] { return !reports.notificationStates.empty() && !reports.values.empty(); }));
    EXPECT_EQ(reports.notificationStates.front(), std::nullopt);
    ASSERT_TRUE(reports.values.front().has_value());
    EXPECT_TRUE(world.isCurrentCode(*reports.values.front()));
}

TYPED_TEST_P(BluetoothCentralContract, CancellingAConnectionReportsOneDisconnectionWithoutError) {
    ASSERT_NO_FATAL_FAILURE(this->connectToThePhone());
    this->reports.during([&] { this->central().cancelConnection(this->world.phone()); });
    ASSERT_TRUE(this->world.runUntil([&] { return !this->reports.disconnects.empty(); }));
    this->world.runAWhile();
    ASSERT_EQ(this->reports.disconnects.size(), 1u);
    EXPECT_EQ(this->reports.disconnects.front().peripheral, this->world.phone());
    EXPECT_EQ(this->reports.disconnects.front().error, std::nullopt);
    EXPECT_EQ(this->central().connectionState(this->world.phone()),
              PeripheralConnectionState::disconnected);
}

TYPED_TEST_P(BluetoothCentralContract, ConnectingToAnUnknownPeripheralFailsWithAReason) {
    const PeripheralId unknown = this->world.unknownPeripheral();
    this->reports.during([&] { this->central().connect(unknown); });
    ASSERT_TRUE(this->world.runUntil([&] { return !this->reports.failures.empty(); }));
    EXPECT_EQ(this->reports.failures.front().peripheral, unknown);
    ASSERT_TRUE(this->reports.failures.front().error.has_value());
    EXPECT_FALSE(this->reports.failures.front().error->description.empty());
    EXPECT_TRUE(this->reports.connects.empty());
    EXPECT_EQ(this->central().connectionState(unknown), PeripheralConnectionState::disconnected);
}

REGISTER_TYPED_TEST_SUITE_P(BluetoothCentralContract,
                            EveryAdvertisementOfTheScannedServiceArrivesWithItsRssi,
                            AScanForAnotherServiceHearsNothing,
                            AForgottenPeripheralIsReportedLostOnce,
                            ForgettingAPeripheralNeverReportedIsNoNews,
                            AConnectionWalksToTheCodeCharacteristicAndItsValue,
                            CancellingAConnectionReportsOneDisconnectionWithoutError,
                            ConnectingToAnUnknownPeripheralFailsWithAReason);

}  // namespace corvane::testing
