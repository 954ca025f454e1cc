#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/WeakGuard.hpp"

namespace corvane {

class DeviceRecord;
class RunLoop;
class ServiceClient;

// The service's record of the networks this desktop trusts. The writes are
// fire-and-forget: the list is read back whenever it is shown. Main thread.
class TrustedNetworksClient {
  public:
    TrustedNetworksClient(ServiceClient& client, const DeviceRecord& record, RunLoop& loop)
        : client_(client), record_(record), loop_(loop) {}

    // The names in the service's order; empty when unregistered or on any
    // failure. Entries without a name are left out.
    void list(std::function<void(std::vector<std::string>)> completion);
    void add(const std::string& ssid);
    void remove(const std::string& ssid);

  private:
    void postChange(std::string_view path, const std::string& ssid);

    ServiceClient& client_;
    const DeviceRecord& record_;
    RunLoop& loop_;
    WeakGuard guard_;
};

}  // namespace corvane
