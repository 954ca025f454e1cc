#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/SimBluetoothCentral.hpp"
#include "platform/sim/SimPhone.hpp"
#include "proximity/BLECentralService.hpp"
#include "proximity/NotificationRecorder.hpp"
#include "support/VirtualRunLoop.hpp"
#include "testing/LogCapture.hpp"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::NotificationRecorder;

constexpr std::string_view kPhone = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
constexpr std::string_view kPhoneText = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
constexpr std::string_view kOtherPhone = "0000FEAA-0000-1000-8000-00805F9B34FB";
constexpr std::string_view kSecret = "00112233445566778899aabbccddeeff";

class BLECentralServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        loop.runUntilIdle();  // the radio's first state report
        recorder.clear();
    }
    void pair(std::string_view uuid = kPhone, double lock = -75.0, double unlock = -60.0) {
        service.configure(uuid, lock, unlock);
    }
    // One advertisement of `who`, and its report arriving on the loop;
    // whether the radio heard it at all.
    bool hear(SimPhone& who, int rssi) {
        const bool heard = who.advertise(rssi);
        loop.runUntilIdle();
        return heard;
    }
    // Sends readings until the state settles (three outliers move the average).
    void settleAt(int rssi) {
        for (int i = 0; i < 3; ++i) hear(phone, rssi);
    }

    VirtualRunLoop loop;
    NotificationCenter center;
    SimBluetoothCentral central{loop};
    SimPhone phone{
        central, loop, loop, "phone", *BluetoothUuid::parse(kPhone), std::string(kSecret)};
    SimPhone otherPhone{
        central, loop, loop, "other", *BluetoothUuid::parse(kOtherPhone), std::string(kSecret)};
    BLECentralService service{central, center, loop, loop};
    NotificationRecorder recorder{center};
};

TEST_F(BLECentralServiceTest, RadioReportIsAnnouncedButNothingIsScannedWithoutATarget) {
    central.setRadioState(BluetoothRadioState::poweredOn);
    loop.runUntilIdle();
    ASSERT_THAT(recorder.names(), ElementsAre(notification::bluetoothStateChanged));
    EXPECT_EQ(recorder.events[0].payload.boolValue(payload::poweredOn), true);
    EXPECT_FALSE(central.isScanning());
    EXPECT_FALSE(service.isScanning());
    EXPECT_EQ(service.currentState(), ProximityState::unknown);
}

TEST_F(BLECentralServiceTest, PairingScansForThePhonesServiceWithDuplicates) {
    pair();
    ASSERT_THAT(recorder.names(), ElementsAre(notification::peripheralUUIDChanged));
    EXPECT_EQ(recorder.events[0].payload.stringValue(payload::peripheralUUID), kPhoneText);
    EXPECT_TRUE(central.isScanning());
    EXPECT_THAT(central.scannedServices(), ElementsAre(*BluetoothUuid::parse(kPhone)));
    EXPECT_TRUE(central.scanAllowsDuplicates());
    EXPECT_TRUE(service.isScanning());
}

TEST_F(BLECentralServiceTest, RepeatedConfigurationChangesNothing) {
    pair();
    hear(phone, -55);
    recorder.clear();
    const int scans = central.scanStartCount();
    const auto smoothed = service.smoothedRssi();
    for (int i = 0; i < 5; ++i) {
        pair(kPhoneText);  // the same UUID in another spelling
        loop.advanceSeconds(3);
    }
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(central.scanStartCount(), scans);
    EXPECT_EQ(service.smoothedRssi(), smoothed);
    EXPECT_EQ(service.currentState(), ProximityState::near);
}

TEST_F(BLECentralServiceTest, NewThresholdsApplyFromTheNextAdvertisement) {
    pair();
    hear(phone, -70);
    ASSERT_EQ(service.currentState(), ProximityState::inBetween);
    recorder.clear();

    pair(kPhone, -80.0, -72.0);
    EXPECT_EQ(service.lockThreshold(), -80.0);
    EXPECT_EQ(service.unlockThreshold(), -72.0);
    EXPECT_EQ(service.currentState(), ProximityState::inBetween);
    EXPECT_TRUE(recorder.events.empty());

    hear(phone, -70);
    EXPECT_EQ(service.currentState(), ProximityState::near);
}

TEST_F(BLECentralServiceTest, ANewPhoneResetsStateAndFilterAndRestartsTheScan) {
    pair();
    settleAt(-50);
    ASSERT_EQ(service.currentState(), ProximityState::near);
    recorder.clear();

    pair(kOtherPhone);
    ASSERT_THAT(recorder.names(),
                ElementsAre(notification::proximityChanged, notification::peripheralUUIDChanged));
    const auto& unknown = recorder.events[0].payload;
    EXPECT_EQ(unknown.stateValue(payload::state), ProximityState::unknown);
    EXPECT_FALSE(unknown.contains(payload::rssi));
    EXPECT_EQ(unknown.stringValue(payload::peripheralUUID), kOtherPhone);
    EXPECT_EQ(recorder.events[1].payload.stringValue(payload::peripheralUUID), kOtherPhone);
    EXPECT_EQ(service.smoothedRssi(), std::nullopt);
    EXPECT_EQ(service.lastSeenAt(), std::nullopt);
    EXPECT_THAT(central.scannedServices(), ElementsAre(*BluetoothUuid::parse(kOtherPhone)));

    // The old phone is no longer heard; the new one starts a fresh average.
    EXPECT_FALSE(hear(phone, -50));
    hear(otherPhone, -90);
    EXPECT_EQ(service.smoothedRssi(), -90.0);
    EXPECT_EQ(service.currentState(), ProximityState::away);
}

TEST_F(BLECentralServiceTest, ClearingThePhoneAnnouncesUnknownThenAnEmptyPayloadAndStopsListening) {
    pair();
    settleAt(-50);
    recorder.clear();

    service.configure(std::nullopt, -75.0, -60.0);
    ASSERT_THAT(recorder.names(),
                ElementsAre(notification::proximityChanged, notification::peripheralUUIDChanged));
    EXPECT_EQ(recorder.events[0].payload.stateValue(payload::state), ProximityState::unknown);
    EXPECT_FALSE(recorder.events[0].payload.contains(payload::peripheralUUID));
    EXPECT_TRUE(recorder.events[1].payload.empty());

    // A phone that is no longer paired must not move the state.
    EXPECT_FALSE(central.isScanning());
    EXPECT_FALSE(hear(phone, -90));
    loop.advanceSeconds(60);
    EXPECT_EQ(service.currentState(), ProximityState::unknown);
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_F(BLECentralServiceTest, TextThatIsNotAUuidCountsAsNoPhone) {
    pair("not-a-uuid");
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(service.targetPeripheralUUID(), std::nullopt);
    EXPECT_FALSE(central.isScanning());
}

TEST_F(BLECentralServiceTest, AnAdvertisementWithoutRssiIsIgnoredEntirely) {
    pair();
    recorder.clear();
    hear(phone, kRssiUnavailable);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(service.lastSeenAt(), std::nullopt);
    EXPECT_EQ(service.discoveredPeripheral(), std::nullopt);
    EXPECT_EQ(service.smoothedRssi(), std::nullopt);
}

TEST_F(BLECentralServiceTest, ReadingIsAnnouncedBeforeTheStateChangeWithTheSameSmoothedValue) {
    pair();
    hear(phone, -50);
    recorder.clear();

    hear(phone, -58);  // -52 smoothed: still near
    EXPECT_THAT(recorder.names(), ElementsAre(notification::rssiUpdated));

    settleAt(-95);  // two outliers dropped, the third taken as the new level
    ASSERT_THAT(recorder.names(), ElementsAre(notification::rssiUpdated, notification::rssiUpdated,
                                              notification::rssiUpdated, notification::rssiUpdated,
                                              notification::proximityChanged));
    const auto& reading = recorder.events[3].payload;
    const auto& change = recorder.events[4].payload;
    EXPECT_EQ(reading.doubleValue(payload::rssi), -95.0);
    EXPECT_EQ(reading.doubleValue(payload::rawRssi), -95.0);
    EXPECT_EQ(change.stateValue(payload::state), ProximityState::away);
    EXPECT_EQ(change.doubleValue(payload::rssi), reading.doubleValue(payload::rssi));
    EXPECT_EQ(change.stringValue(payload::peripheralUUID), kPhoneText);
    EXPECT_EQ(recorder.events[1].payload.doubleValue(payload::rawRssi), -95.0);
    EXPECT_EQ(recorder.events[1].payload.doubleValue(payload::rssi), -52.0);
}

TEST_F(BLECentralServiceTest, EachStateChangeIsLoggedOnceWithItsSmoothedRssi) {
    testing::LogCapture log;
    pair();
    phone.advertise(-50);
    phone.advertise(-52);  // still near: no new line
    settleAt(-95);
    loop.advanceSeconds(40);  // silence: lost

    std::vector<std::string> states;
    for (const auto& line : log.lines()) {
        if (line.starts_with("BLECentralService: proximidad -- ")) states.push_back(line);
    }
    EXPECT_THAT(states, ElementsAre("BLECentralService: proximidad -- near (-50 dBm)",
                                    "BLECentralService: proximidad -- away (-95 dBm)",
                                    "BLECentralService: proximidad -- lost"));
}

TEST_F(BLECentralServiceTest, PhoneIsLostOnlyAfterMoreThanThirtySecondsOfSilence) {
    pair();  // the lost check runs every 5 s from here
    hear(phone, -50);
    recorder.clear();

    loop.advanceSeconds(30);  // the check at exactly 30 s finds nothing to do
    EXPECT_TRUE(recorder.events.empty());

    loop.advanceSeconds(5);
    ASSERT_THAT(recorder.names(),
                ElementsAre(notification::proximityChanged, notification::peripheralLost));
    EXPECT_EQ(recorder.events[0].payload.stateValue(payload::state), ProximityState::lost);
    EXPECT_FALSE(recorder.events[0].payload.contains(payload::rssi));
    EXPECT_EQ(recorder.events[1].payload.stringValue(payload::peripheralUUID), kPhoneText);
    EXPECT_EQ(service.smoothedRssi(), std::nullopt);

    // Lost is declared once; the next advertisement starts a fresh average.
    loop.advanceSeconds(60);
    EXPECT_EQ(recorder.events.size(), 2u);
    hear(phone, -80);
    EXPECT_EQ(service.smoothedRssi(), -80.0);
    EXPECT_EQ(service.currentState(), ProximityState::away);
}

// The phone goes missing in one of two ways, silence past the timeout or the
// radio forgetting it; whoever listens must not be able to tell them apart.
enum class Loss { silence, forgottenByTheRadio };

struct LossCase {
    const char* name;
    Loss loss;
};

class PhoneLossTest : public BLECentralServiceTest, public ::testing::WithParamInterface<LossCase> {
  protected:
    void lose() {
        if (GetParam().loss == Loss::silence) {
            loop.advanceSeconds(35);
        } else {
            ASSERT_TRUE(central.forget(phone.id()));
            loop.runUntilIdle();  // at once: no time passes
        }
    }
};

TEST_P(PhoneLossTest, PostsLostOnceAndTheNextAdvertisementStartsAfresh) {
    testing::LogCapture log;
    pair();
    settleAt(-50);
    recorder.clear();

    ASSERT_NO_FATAL_FAILURE(lose());
    ASSERT_THAT(recorder.names(),
                ElementsAre(notification::proximityChanged, notification::peripheralLost));
    EXPECT_EQ(recorder.events[0].payload.stateValue(payload::state), ProximityState::lost);
    EXPECT_FALSE(recorder.events[0].payload.contains(payload::rssi));
    EXPECT_EQ(recorder.events[0].payload.stringValue(payload::peripheralUUID), kPhoneText);
    EXPECT_EQ(recorder.events[1].payload.stringValue(payload::peripheralUUID), kPhoneText);
    EXPECT_EQ(service.currentState(), ProximityState::lost);
    EXPECT_EQ(service.lastSeenAt(), std::nullopt);
    EXPECT_EQ(service.smoothedRssi(), std::nullopt);
    std::vector<std::string> lostLines;
    for (const auto& line : log.lines()) {
        if (line.starts_with("BLECentralService: teléfono perdido -- ") ||
            line == "BLECentralService: proximidad -- lost") {
            lostLines.push_back(line.substr(0, line.find(" -- ")));
        }
    }
    EXPECT_THAT(lostLines, ElementsAre("BLECentralService: proximidad",
                                       "BLECentralService: teléfono perdido"));

    // Neither a later check nor the radio forgetting it as well says it again.
    central.forget(phone.id());
    loop.advanceSeconds(60);
    EXPECT_EQ(recorder.events.size(), 2u);

    hear(phone, -80);
    EXPECT_EQ(service.smoothedRssi(), -80.0);
    EXPECT_EQ(service.currentState(), ProximityState::away);
    settleAt(-50);
    EXPECT_EQ(service.currentState(), ProximityState::near);
}

INSTANTIATE_TEST_SUITE_P(Ways, PhoneLossTest,
                         ::testing::Values(LossCase{"silence", Loss::silence},
                                           LossCase{"forgottenByTheRadio",
                                                    Loss::forgottenByTheRadio}),
                         [](const auto& info) { return std::string(info.param.name); });

// A loss the radio reports that says nothing about the phone.
enum class Situation { phoneChangedItsAddress, radioOff };

struct IgnoredLossCase {
    const char* name;
    Situation situation;
};

class IgnoredLossTest : public BLECentralServiceTest,
                        public ::testing::WithParamInterface<IgnoredLossCase> {
  protected:
    // The same phone under the address it advertised from before.
    SimPhone oldAddress{
        central, loop, loop, "phone-old", *BluetoothUuid::parse(kPhone), std::string(kSecret)};
};

TEST_P(IgnoredLossTest, LeavesTheStateAlone) {
    pair();
    PeripheralId forgotten = phone.id();
    if (GetParam().situation == Situation::phoneChangedItsAddress) {
        hear(oldAddress, -50);
        forgotten = oldAddress.id();
        settleAt(-50);  // heard under its new address since
    } else {
        settleAt(-50);
        central.setRadioState(BluetoothRadioState::poweredOff);
        loop.runUntilIdle();
    }
    recorder.clear();

    ASSERT_TRUE(central.forget(forgotten));
    loop.runUntilIdle();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(service.currentState(), ProximityState::near);
    EXPECT_NE(service.lastSeenAt(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Situations, IgnoredLossTest,
                         ::testing::Values(IgnoredLossCase{"phoneChangedItsAddress",
                                                           Situation::phoneChangedItsAddress},
                                           IgnoredLossCase{"radioOff", Situation::radioOff}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BLECentralServiceTest, RadioOffKeepsTheStateAndPausesScanningUntilItIsBackOn) {
    pair();
    settleAt(-50);
    recorder.clear();

    central.setRadioState(BluetoothRadioState::poweredOff);
    loop.runUntilIdle();
    ASSERT_THAT(recorder.names(), ElementsAre(notification::bluetoothStateChanged));
    EXPECT_EQ(recorder.events[0].payload.boolValue(payload::poweredOn), false);
    EXPECT_EQ(service.currentState(), ProximityState::near);
    EXPECT_FALSE(service.isScanning());

    loop.advanceSeconds(120);  // no lost detection while the radio is off
    EXPECT_EQ(service.currentState(), ProximityState::near);

    const int scans = central.scanStartCount();
    central.setRadioState(BluetoothRadioState::poweredOn);
    loop.runUntilIdle();
    EXPECT_EQ(central.scanStartCount(), scans + 1);
    EXPECT_TRUE(service.isScanning());
    // The silence from before the radio went off still counts.
    loop.advanceSeconds(5);
    EXPECT_EQ(service.currentState(), ProximityState::lost);
}

TEST_F(BLECentralServiceTest, StopScanningKeepsTargetAndState) {
    pair();
    settleAt(-50);
    service.stopScanning();
    EXPECT_FALSE(central.isScanning());
    EXPECT_FALSE(service.isScanning());
    EXPECT_EQ(service.targetPeripheralUUID(), BluetoothUuid::parse(kPhone));
    EXPECT_EQ(service.currentState(), ProximityState::near);
}

// Resuming scans again only where stopping left the same phone behind:
// never without a phone, with the radio off, or on top of a running scan.
struct ResumeCase {
    const char* name;
    bool paired;
    bool stopped;
    BluetoothRadioState radio;
    bool expectNewScan;
};

class ResumeScanningTest : public BLECentralServiceTest,
                           public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeScanningTest, ScansAgainOnlyForAStoppedTargetOnAWorkingRadio) {
    const auto& c = GetParam();
    if (c.paired) pair();
    if (c.stopped) service.stopScanning();
    // The radio starts on; a report of "on" would itself restart the scan.
    if (c.radio != BluetoothRadioState::poweredOn) central.setRadioState(c.radio);
    loop.runUntilIdle();
    const int scans = central.scanStartCount();

    service.resumeScanning();

    EXPECT_EQ(central.scanStartCount(), scans + (c.expectNewScan ? 1 : 0));
    EXPECT_EQ(service.isScanning(), c.paired && c.radio == BluetoothRadioState::poweredOn);
    if (c.expectNewScan) {
        EXPECT_THAT(central.scannedServices(), ElementsAre(*BluetoothUuid::parse(kPhone)));
        loop.advanceSeconds(40);  // the lost check runs again too
        EXPECT_EQ(service.currentState(), ProximityState::unknown) << "never heard, never lost";
        settleAt(-50);
        EXPECT_EQ(service.currentState(), ProximityState::near);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResumeScanningTest,
    ::testing::Values(
        ResumeCase{"stoppedTarget", true, true, BluetoothRadioState::poweredOn, true},
        ResumeCase{"alreadyScanning", true, false, BluetoothRadioState::poweredOn, false},
        ResumeCase{"noTarget", false, true, BluetoothRadioState::poweredOn, false},
        ResumeCase{"radioOff", true, true, BluetoothRadioState::poweredOff, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BLECentralServiceTest, AReportStillOnItsWayWhenThePhoneIsClearedChangesNothing) {
    pair();
    hear(phone, -50);
    ASSERT_TRUE(phone.advertise(-50));  // heard while paired, reported after clearing
    service.configure(std::nullopt, -75.0, -60.0);
    recorder.clear();

    loop.runUntilIdle();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(service.currentState(), ProximityState::unknown);
    EXPECT_EQ(service.lastSeenAt(), std::nullopt);
    EXPECT_EQ(service.smoothedRssi(), std::nullopt);
}

}  // namespace
}  // namespace corvane
