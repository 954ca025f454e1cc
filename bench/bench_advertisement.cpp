// The per-advertisement path: one filter step, then the RSSI and proximity
// notifications, each heard by four subscribers. Goal: at most 1 µs and no
// heap allocation beyond the two payloads.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCounter.hpp"
#include "app/NotificationCenter.hpp"
#include "app/NotificationNames.hpp"
#include "proximity/RSSISmoothingFilter.hpp"

namespace corvane {
namespace {

void BM_AdvertisementPath(benchmark::State& state) {
    NotificationCenter center;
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
    RSSISmoothingFilter filter;
    const std::string uuid = "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
    int reading = -60;

    const std::size_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        reading = reading == -60 ? -63 : -60;
        const double smoothed = filter.addSample(reading);

        NotificationPayload rssi;
        rssi.set(payload::rssi, smoothed).set(payload::rawRssi, static_cast<double>(reading));
        center.post(notification::rssiUpdated, &filter, rssi);

        NotificationPayload change;
        change.set(payload::state, RSSISmoothingFilter::classify(smoothed, -75, -60))
            .set(payload::rssi, smoothed)
            .set(payload::peripheralUUID, uuid);
        center.post(notification::proximityChanged, &filter, change);
    }
    const auto allocations = bench::allocationCount() - allocationsBefore;
    benchmark::DoNotOptimize(sink);
    state.counters["allocs_per_adv"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AdvertisementPath);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
