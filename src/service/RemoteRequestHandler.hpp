#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "service/CloseProtectionGate.hpp"
#include "service/ConfigurationConsumer.hpp"
#include "support/SecretText.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class ConfigurationFlags;
class DeviceReports;
class Preferences;
class RemoteRequestTarget;

// Recognises the owner's remote requests in each configuration reply and
// carries them out. The service records a request as a new stamp of its
// kind; a stamp that is present, not empty and not the last one handled is
// remembered first and only then carried out, so a request runs at most
// once, even when carrying it out fails or the application ends halfway.
// The stamps outlive restarts and logouts.
//
// Requests start in the order lock, capture, unlock, supervision within a
// reply. An unlock and a protected supervision switch-off finish later (the
// screen and the secret store answer on later turns); their reports go out
// as each finishes. Supervision requests are decided strictly one after
// another, so a switch-off still waiting for the password can never land
// after a later switch-on.
//
// It runs after the flags (a request sees the account's current flags) and
// before the phone is cached. Main thread only.
class RemoteRequestHandler final : public ConfigurationConsumer {
  public:
    static constexpr std::string_view lastHandledLockKey = "corvane.lastHandledLockRequest";
    static constexpr std::string_view lastHandledCaptureKey = "corvane.lastHandledCaptureRequest";
    static constexpr std::string_view lastHandledUnlockKey = "corvane.lastHandledUnlockRequest";
    static constexpr std::string_view lastHandledSupervisionKey =
        "corvane.lastHandledSupervisionRequest";

    struct Collaborators {
        Preferences& defaults;
        RemoteRequestTarget& target;
        // Checks the password a supervision switch-off brings.
        CloseProtectionGate& closeProtection;
        ConfigurationFlags& flags;
        DeviceReports& reports;
    };

    explicit RemoteRequestHandler(Collaborators collaborators) : c_(collaborators) {}

    void configurationArrived(const DeviceConfiguration& config, std::int64_t macDeviceId) override;

  private:
    struct SupervisionRequest {
        bool enable = true;
        bool protect = false;
        std::optional<SecretText> confirmation;
        std::int64_t macDeviceId = 0;
    };

    // True when `stamp` is a request not handled yet; it is then already
    // stored under `key`.
    bool isNewRequest(const std::optional<std::string>& stamp, std::string_view key);
    void unlock(const DeviceConfiguration& config);
    void decideSupervision();
    void finishSupervision(CloseProtectionGate::Verdict verdict);

    Collaborators c_;
    // The front one is being decided; the rest wait their turn.
    std::deque<SupervisionRequest> supervision_;
    WeakGuard guard_;
};

}  // namespace corvane
