#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/Json.hpp"

namespace corvane {

class DeviceRecord;
class ServiceClient;

// What this desktop tells the service about itself, for the owner's phone to
// show: its lock status and the outcome of the phone's remote requests.
// Every report is fire-and-forget: the reply and any failure are ignored,
// nothing is retried, and nothing is sent before the desktop is registered.
// Main thread only.
class DeviceReports {
  public:
    // Lid and charger as far as they are known; an unknown one is left out
    // of the report rather than guessed.
    struct LidAndPower {
        std::optional<bool> lidClosed;
        std::optional<bool> charging;
    };

    DeviceReports(ServiceClient& client, const DeviceRecord& record)
        : client_(client), record_(record) {}

    // "locked" or "unlocked"; any other text is refused with a log line.
    void reportStatus(std::string_view status, LidAndPower lidAndPower);
    void reportCaptureResult(const std::string& requestedAt, bool success,
                             const std::optional<std::string>& reason);
    void reportUnlockResult(bool success, const std::optional<std::string>& reason);
    void reportSupervisionResult(bool success, const std::optional<std::string>& reason);

  private:
    void reportResult(std::string_view path, json::Value body,
                      const std::optional<std::string>& reason);
    // Names the desktop in `body` and posts it; nothing when unregistered.
    void send(std::string_view path, json::Value body);

    ServiceClient& client_;
    const DeviceRecord& record_;
};

}  // namespace corvane
