// One configuration poll of the steady state: the request built, the reply
// (a typical configuration, unchanged since the last poll) parsed, checked
// member by member, compared with the cache (the secret with the one in
// memory: the secret store is not asked again) and with the remote requests
// already handled, and handed to the central.
// Goal: at most 200 µs of CPU per reply, and nothing written to disk.
#include <benchmark/benchmark.h>

#include "events/NotificationCenter.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimKeychain.hpp"
#include "platform/sim/SimPrompts.hpp"
#include "platform/sim/SimSystemIdentity.hpp"
#include "service/CloseProtectionGate.hpp"
#include "service/MacDeviceConfigService.hpp"
#include "service/NoCloseProtectionPassword.hpp"
#include "service/NoPushTokenSender.hpp"
#include "service/NoRemoteRequestTarget.hpp"
#include "service/ProximityTarget.hpp"
#include "support/Localization.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/VirtualRunLoop.hpp"

namespace {

using namespace corvane;

class CountingTarget final : public ProximityTarget {
public:
    int configured = 0;
    void setSharedSecret(std::optional<std::string>) override {}
    void configureTarget(std::optional<std::string>, double, double) override { ++configured; }
    void setThresholds(double, double) override {}
    void stopScanning() override {}
    void resumeScanning() override {}
};

constexpr const char* kReply = R"({"status":"success","mac_device_id":3,"config":{
  "rssi_lock_threshold":-75,"rssi_unlock_threshold":-60,
  "paired_ble_peripheral_uuid":"8D2F4A10-3C7B-4E21-9A55-0B1C2D3E4F50",
  "shared_secret":"9f1c3b7a5e2d4c6b8a0f1e3d5c7b9a1f2e4d6c8b0a9f7e5d3c1b2a4f6e8d0c9b",
  "lock_requested_at":"2025-03-14 09:00:00.000001","capture_requested_at":null,
  "unlock_requested_at":"2025-03-14 09:10:00.000001","supervision_requested_at":null,
  "thresholds_updated_at":"2025-03-14 08:00:00.000001",
  "require_unlock_confirmation":true,"supervision_enabled":true,
  "require_password_for_supervision":false,"pending_unlock_confirmation":null,
  "supervision_requested_enabled":true,"pending_supervision_confirmation":null}})";

void BM_SteadyConfigPoll(benchmark::State& state) {
    VirtualRunLoop loop;
    MemoryPreferencesStorage storage;
    Preferences defaults(storage, "preferences");
    defaults.set(MacDeviceConfigService::macDeviceIdKey, 3);
    NotificationCenter notifications;
    SimHttpTransport http(loop);
    http.responder = [](const HttpRequest&) { return HttpResult(HttpResponse{200, kReply}); };
    SimSystemIdentity identity;
    SimPrompts prompts;
    const Localization l10n = Localization::forLanguage("en");
    NoCloseProtectionPassword closeProtection;
    CloseProtectionGate gate(closeProtection, prompts, l10n);
    CountingTarget target;
    NoPushTokenSender pushToken;
    ServiceClient client(http, ServiceEndpoint("https://service.test/api/v1"));
    NoRemoteRequestTarget remoteRequests;
    SimKeychain keychain(loop);
    MacDeviceConfigService config({client, defaults, notifications, loop, identity, prompts, l10n,
                                   gate, target, pushToken, remoteRequests, keychain, "owner"});
    config.fetchConfig();  // the first reply fills the cache
    loop.runUntilIdle();
    const auto writes = defaults.writeCount();

    for (auto _ : state) {
        config.fetchConfig();
        loop.runUntilIdle();
        http.requests.clear();
    }
    state.counters["disk_writes"] = static_cast<double>(defaults.writeCount() - writes);
    benchmark::DoNotOptimize(target.configured);
}
BENCHMARK(BM_SteadyConfigPoll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
