#pragma once

#include "lock/TrustedNetworkSettings.hpp"
#include "platform/sim/SimHttpTransport.hpp"
#include "platform/sim/SimWifiNetwork.hpp"
#include "service/DeviceRecord.hpp"
#include "service/ServiceClient.hpp"
#include "service/TrustedNetworksClient.hpp"
#include "support/MemoryPreferencesStorage.hpp"
#include "support/Preferences.hpp"
#include "support/VirtualRunLoop.hpp"

namespace corvane::testing {

// Trusted networks of a registered desktop, whose records go to a simulated
// network, on a simulated Wi-Fi interface (on, joined to nothing, allowed).
struct TrustedNetworkFixture {
    static constexpr std::int64_t kUser = 9007199254740881;
    static constexpr std::int64_t kDesktop = 4503599627370497;

    VirtualRunLoop loop;
    MemoryPreferencesStorage storage;
    Preferences defaults{storage, "preferences"};
    SimWifiNetwork wifi{loop};
    SimHttpTransport http{loop};
    ServiceClient client{http, ServiceEndpoint("https://service.test/api/v1")};
    DeviceRecord record{registered(defaults)};
    TrustedNetworksClient records{client, record, loop};
    TrustedNetworkSettings settings{defaults, wifi, records, loop};

  private:
    static Preferences& registered(Preferences& defaults) {
        defaults.set(DeviceRecord::userIdKey, kUser);
        defaults.set(DeviceRecord::macDeviceIdKey, kDesktop);
        return defaults;
    }
};

}  // namespace corvane::testing
