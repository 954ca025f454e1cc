#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/BluetoothCentralDelegate.hpp"
#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

class MockDelegate : public BluetoothCentralDelegate {
  public:
    MOCK_METHOD(void, centralDidUpdateState, (BluetoothRadioState), (override));
    MOCK_METHOD(void, centralDidDiscover, (const PeripheralId&, int), (override));
    MOCK_METHOD(void, centralDidLosePeripheral, (const PeripheralId&), (override));
    MOCK_METHOD(void, centralDidConnect, (const PeripheralId&), (override));
    MOCK_METHOD(void, centralDidFailToConnect, (const PeripheralId&, const OptionalBluetoothError&),
                (override));
    MOCK_METHOD(void, centralDidDisconnect, (const PeripheralId&, const OptionalBluetoothError&),
                (override));
    MOCK_METHOD(void, peripheralDidDiscoverServices,
                (const PeripheralId&, const std::vector<GattService>&,
                 const OptionalBluetoothError&),
                (override));
    MOCK_METHOD(void, peripheralDidDiscoverCharacteristics,
                (const PeripheralId&, const GattService&, const std::vector<GattCharacteristic>&,
                 const OptionalBluetoothError&),
                (override));
    MOCK_METHOD(void, peripheralDidUpdateNotificationState,
                (const PeripheralId&, const GattCharacteristic&, const OptionalBluetoothError&),
                (override));
    MOCK_METHOD(void, peripheralDidUpdateValue,
                (const PeripheralId&, const GattCharacteristic&, const std::optional<Bytes>&,
                 const OptionalBluetoothError&),
                (override));
};

// Reports still queued when the central goes must go with it: none may reach
// the delegate, and none may be left on the loop to touch freed memory.
TEST(SimBluetoothCentralTest, ReportsStillQueuedWhenTheCentralGoesReachNobody) {
    VirtualRunLoop loop;
    ::testing::StrictMock<MockDelegate> delegate;
    {
        SimBluetoothCentral central(loop, BluetoothRadioState::poweredOn);
        SimPhone phone(central, loop, loop, "phone", *BluetoothUuid::parse("180D"), "00");
        central.setDelegate(&delegate);
        central.scanForPeripherals({phone.serviceUUID()}, true);
        ASSERT_TRUE(phone.advertise(-50));
        central.connect(phone.id());
        central.setRadioState(BluetoothRadioState::poweredOff);
        EXPECT_GT(loop.activeTimerCount(), 0u);
    }
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    loop.runUntilIdle();  // a StrictMock fails on any call
}

TEST(SimBluetoothCentralTest, EveryRadioReportArrivesInOrderEvenWhenItRepeats) {
    VirtualRunLoop loop;
    MockDelegate delegate;
    SimBluetoothCentral central(loop, BluetoothRadioState::poweredOn);
    ::testing::InSequence order;
    EXPECT_CALL(delegate, centralDidUpdateState(BluetoothRadioState::poweredOn)).Times(1);
    EXPECT_CALL(delegate, centralDidUpdateState(BluetoothRadioState::poweredOff)).Times(2);
    central.setDelegate(&delegate);
    central.setRadioState(BluetoothRadioState::poweredOff);
    central.setRadioState(BluetoothRadioState::poweredOff);
    loop.runUntilIdle();
}

}  // namespace
}  // namespace corvane
