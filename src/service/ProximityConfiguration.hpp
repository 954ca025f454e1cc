#pragma once

#include <string_view>

#include "service/ConfigurationConsumer.hpp"
#include "service/KeychainCachedSecret.hpp"
#include "support/Signal.hpp"

namespace corvane {

class Preferences;
class ProximityTarget;

// The phone, its thresholds and its shared secret: cached from every reply
// so that the desktop keeps locking and unlocking with the last known phone
// while the service is away and across restarts, and handed to the
// Bluetooth central. The phone and thresholds are cached in the
// preferences, the secret in the secret store; a secret the store has not
// answered with yet reaches the central when it does. Main thread only.
class ProximityConfiguration final : public ConfigurationConsumer {
  public:
    static constexpr std::string_view peripheralUUIDKey = "corvane.cachedPeripheralUUID";
    static constexpr std::string_view lockThresholdKey = "corvane.cachedLockThreshold";
    static constexpr std::string_view unlockThresholdKey = "corvane.cachedUnlockThreshold";
    static constexpr KeychainCachedSecret::Kind sharedSecret = {
        Keychain::sharedSecretService, "corvane.cachedSharedSecret", "secreto compartido"};

    ProximityConfiguration(Preferences& defaults, ProximityTarget& target,
                           KeychainCachedSecret& secret);

    // The cached phone before the first reply; and the scan again, which a
    // logout stopped while the phone stayed the same.
    void syncStarted() override;
    void configurationArrived(const DeviceConfiguration& config, std::int64_t macDeviceId) override;
    void syncStopped() override;

    // The phone `uuid` was deleted from the account. A reply naming no phone
    // keeps the cached one (the service may only be answering in part), so
    // without this a deleted phone, lost or stolen, would go on unlocking
    // this desktop. When it is the phone followed, it is forgotten and the
    // central follows none; a later reply that still names it brings it back.
    void forgetPhone(std::string_view uuid);

  private:
    void giveSecret();

    Preferences& defaults_;
    ProximityTarget& target_;
    KeychainCachedSecret& secret_;
    Connection arrived_;
};

}  // namespace corvane
