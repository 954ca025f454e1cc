#pragma once

#include <functional>
#include <string_view>

#include "service/ConfigurationConsumer.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class CloseProtectionGate;
class DeviceRecord;
class NotificationCenter;
class Preferences;
class ServiceClient;

// The account's three behaviour flags as this desktop caches them: read at
// every call, updated from each configuration reply (announced only when
// they change) and changed on this computer with an upload to the service.
// Main thread only.
class ConfigurationFlags final : public ConfigurationConsumer {
  public:
    static constexpr std::string_view requireUnlockConfirmationKey =
        "corvane.cachedRequireUnlockConfirmation";
    static constexpr std::string_view supervisionEnabledKey = "corvane.cachedSupervisionEnabled";
    static constexpr std::string_view requirePasswordForSupervisionKey =
        "corvane.cachedRequirePasswordForSupervision";

    struct Collaborators {
        ServiceClient& client;
        Preferences& defaults;
        const DeviceRecord& record;
        NotificationCenter& notifications;
        CloseProtectionGate& closeProtection;
        // Names the changes a reply brings as the listeners know the sender.
        const void* announcer;
    };

    explicit ConfigurationFlags(Collaborators collaborators) : c_(collaborators) {}

    // A stored value that is not a boolean reads as the default.
    bool requireUnlockConfirmation() const;
    bool supervisionEnabled() const;
    bool requirePasswordForSupervision() const;

    void setRequireUnlockConfirmation(bool value);
    void setRequirePasswordForSupervision(bool value);
    void setSupervisionEnabled(bool value);
    // The user's own switch on this computer. Switching off while the
    // account demands a password asks for the close-protection password;
    // `done` hears false when that is not set, cancelled or wrong (nothing
    // changes then). Without the question it is answered inside the call.
    void setSupervisionEnabledFromMac(bool enabled, std::function<void(bool changed)> done = {});

    // The owner's switch from the phone, once accepted: cached, announced
    // as a change the service brought, and written back to the device
    // record named by the poll that carried the request.
    void applyRemoteSupervision(bool enabled, bool requirePassword, std::int64_t macDeviceId);

    void configurationArrived(const DeviceConfiguration& config, std::int64_t macDeviceId) override;

  private:
    void set(std::string_view cacheKey, std::string_view member, bool value);
    void applySupervisionFromMac(bool enabled, const std::function<void(bool)>& done);

    Collaborators c_;
    WeakGuard guard_;
};

}  // namespace corvane
