// The per-advertisement path, end to end: the radio hands one advertisement
// to BLECentralService, which runs the filter step, posts the
// RSSI notification and, when the state changes, the proximity notification,
// each heard by four subscribers and by the auto-lock controller, beside a
// started session lock observer. The screen is locked, so no proximity change
// arms a lock and none may reach the platform. Goal: at most 1 µs and no heap
// allocation beyond the two payloads.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCounter.hpp"
#include "events/NotificationCenter.hpp"
#include "events/NotificationNames.hpp"
#include "lock/AutoLockController.hpp"
#include "lock/AutoLockSettings.hpp"
#include "lock/LockCountdownHUDController.hpp"
#include "lock/LoggingLockCountdownView.hpp"
#include "lock/SessionLockObserver.hpp"
#include "lock/TrustedNetworkSettings.hpp"
#include "platform/BluetoothCentral.hpp"
#include "platform/sim/SimCameraActivity.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimRunningApplications.hpp"
#include "platform/sim/SimScreenSession.hpp"
#include "platform/sim/SimWifiNetwork.hpp"
#include "proximity/BLECentralService.hpp"
#include "service/DeviceRecord.hpp"
#include "service/ServiceClient.hpp"
#include "service/TrustedNetworksClient.hpp"
#include "support/Log.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane {
namespace {

constexpr std::string_view kPhone = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";

// A radio that hands each advertisement straight to its delegate, so the
// figures are the service's own and not the cost of queueing the report on
// a run loop.
class DirectCentral final : public BluetoothCentral {
  public:
    void setDelegate(BluetoothCentralDelegate* d) override { delegate_ = d; }
    BluetoothRadioState state() const override { return BluetoothRadioState::poweredOn; }
    void scanForPeripherals(const std::vector<BluetoothUuid>&, bool) override { scanning_ = true; }
    void stopScan() override { scanning_ = false; }
    void connect(const PeripheralId&) override {}
    void cancelConnection(const PeripheralId&) override {}
    PeripheralConnectionState connectionState(const PeripheralId&) const override {
        return PeripheralConnectionState::disconnected;
    }
    void discoverServices(const PeripheralId&, const std::vector<BluetoothUuid>&) override {}
    void discoverCharacteristics(const PeripheralId&, const GattService&,
                                 const std::vector<BluetoothUuid>&) override {}
    void setNotifyValue(const PeripheralId&, const GattCharacteristic&, bool) override {}

    bool advertise(const PeripheralId& peripheral, int rssi) {
        if (!scanning_ || delegate_ == nullptr) return false;
        delegate_->centralDidDiscover(peripheral, rssi);
        return true;
    }

  private:
    BluetoothCentralDelegate* delegate_ = nullptr;
    bool scanning_ = false;
};

// The lock subsystem's listeners as the application starts them, on
// simulated backends that count every call made to them.
struct LockListeners {
    LockListeners(VirtualRunLoop& loop, NotificationCenter& center) : loop(loop), center(center) {
        observer.start();
        controller.start();
        screen.userLocks();
        loop.runUntilIdle();
    }

    bool reachedThePlatform() const {
        return screen.lockRequests != 0 || applications.listRequests != 0 || camera.queries != 0;
    }

    VirtualRunLoop& loop;
    NotificationCenter& center;
    MemoryPreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    SimScreenSession screen{loop};
    SimRunningApplications applications{loop};
    SimCameraActivity camera{loop};
    SimWifiNetwork wifi{loop};
    SimHttpTransport http{loop};
    ServiceClient client{http, ServiceEndpoint("https://service.test/api/v1")};
    DeviceRecord record{defaults};
    TrustedNetworksClient records{client, record, loop};
    AutoLockSettings settings{defaults};
    TrustedNetworkSettings trustedNetworks{defaults, wifi, records, loop};
    LoggingLockCountdownView view;
    LockCountdownHUDController countdown{loop, loop, view};
    SessionLockObserver observer{screen, [](std::string_view) {}};
    AutoLockController controller{{center, loop, loop, screen, applications, camera, settings,
                                   countdown, observer, trustedNetworks, [] { return true; }}};
};

// Readings alternating -60 and -63 settle around -61.3 and -61.7: with both
// thresholds at -61.5 every advertisement changes the state (the worst
// case, two notifications); with the defaults none does (one notification).
void runAdvertisements(benchmark::State& state, double lock, double unlock) {
    LogSink quiet([](std::string_view) {});
    VirtualRunLoop loop;
    NotificationCenter center;
    DirectCentral central;
    BLECentralService service(central, center, loop, loop);
    double sink = 0;
    std::vector<Subscription> subscriptions;
    for (int i = 0; i < 4; ++i) {
        subscriptions.push_back(
            center.subscribe(notification::rssiUpdated, [&](const Notification& n) {
                sink += n.payload.doubleValue(payload::rssi).value_or(0);
            }));
        subscriptions.push_back(
            center.subscribe(notification::proximityChanged, [&](const Notification& n) {
                sink += n.payload.stateValue(payload::state) == ProximityState::near ? 1 : 0;
            }));
    }
    LockListeners lockListeners(loop, center);
    service.configure(kPhone, lock, unlock);
    loop.runUntilIdle();
    const PeripheralId phone = "phone";
    int reading = -60;
    for (int i = 0; i < 64; ++i) {  // settle the average first
        reading = reading == -60 ? -63 : -60;
        central.advertise(phone, reading);
    }

    const std::size_t allocationsBefore = bench::allocationCount();
    std::int64_t delivered = 0;
    for (auto _ : state) {
        reading = reading == -60 ? -63 : -60;
        delivered += central.advertise(phone, reading) ? 1 : 0;
    }
    const auto allocations = bench::allocationCount() - allocationsBefore;
    benchmark::DoNotOptimize(sink);
    if (delivered != state.iterations()) state.SkipWithError("advertisements were not delivered");
    if (!lockListeners.observer.isLocked() || lockListeners.reachedThePlatform())
        state.SkipWithError("a proximity change reached the platform");
    state.counters["allocs_per_adv"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_AdvertisementChangingState(benchmark::State& state) {
    runAdvertisements(state, -61.5, -61.5);
}
BENCHMARK(BM_AdvertisementChangingState);

void BM_AdvertisementSteadyState(benchmark::State& state) {
    runAdvertisements(state, BLECentralService::defaultLockThreshold,
                      BLECentralService::defaultUnlockThreshold);
}
BENCHMARK(BM_AdvertisementSteadyState);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
