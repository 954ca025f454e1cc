/*
 * Keeps the proximity target in step with the stored phone, thresholds and shared secret. The
 * constructor subscribes to the secret's arrivedFromStore signal, so the secret is handed to the
 * target again whenever the store answers. syncStarted restores the stored setup and resumes
 * scanning. configurationArrived stores and applies the service's values, forgetPhone clears the
 * phone only when it is the stored one, and syncStopped stops scanning.
 */
#include "service/ProximityConfiguration.hpp"

#include "events/DefaultThresholds.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/ProximityTarget.hpp"
#include "support/Preferences.hpp"

namespace corvane {

ProximityConfiguration::ProximityConfiguration(Preferences& defaults, ProximityTarget& target,
                                               KeychainCachedSecret& secret)
    : defaults_(defaults),
      target_(target),
      secret_(secret),
      arrived_(secret.arrivedFromStore.connect([this] { giveSecret(); })) {}

void ProximityConfiguration::giveSecret() {
    const auto& secret = secret_.current();
    // An absent secret is passed to the target as none.
    target_.setSharedSecret(secret ? std::optional<std::string>(secret->reveal()) : std::nullopt);
}

void ProximityConfiguration::syncStarted() {
    if (auto uuid = defaults_.optionalString(peripheralUUIDKey)) {
        const double lock =
            defaults_.optionalDouble(lockThresholdKey).value_or(kDefaultLockThreshold);
        const double unlock =
            defaults_.optionalDouble(unlockThresholdKey).value_or(kDefaultUnlockThreshold);
        // None while the store has not answered: the phone is not checked
        // against a secret of an earlier session, and the answer follows.
        giveSecret();
        target_.configureTarget(std::move(uuid), lock, unlock);
    }
    // Scanning resumes even when no phone is stored, and in that case the target is not configured
    // here.
    target_.resumeScanning();
}

void ProximityConfiguration::configurationArrived(const DeviceConfiguration& config,
                                                  std::int64_t macDeviceId) {
    const double lock = config.lockThreshold.value_or(kDefaultLockThreshold);
    const double unlock = config.unlockThreshold.value_or(kDefaultUnlockThreshold);

    if (config.peripheralUUID) defaults_.set(peripheralUUIDKey, *config.peripheralUUID);
    // Missing thresholds are stored as the defaults, replacing any values stored earlier.
    defaults_.set(lockThresholdKey, lock);
    defaults_.set(unlockThresholdKey, unlock);

    // The central follows the reply; without a phone in it, the one it
    // already knows. A reply without a secret keeps the current secret.
    auto uuid =
        config.peripheralUUID ? config.peripheralUUID : defaults_.optionalString(peripheralUUIDKey);
    if (config.sharedSecret) {
        // The secret is stored under the given desktop id before the target gets it.
        secret_.set(macDeviceId, SecretText(*config.sharedSecret));
        target_.setSharedSecret(config.sharedSecret);
    }
    target_.configureTarget(std::move(uuid), lock, unlock);
}

void ProximityConfiguration::forgetPhone(std::string_view uuid) {
    // A different or absent stored UUID leaves everything untouched. The stored thresholds are
    // kept in both cases.
    if (defaults_.optionalString(peripheralUUIDKey) != uuid) return;
    defaults_.remove(peripheralUUIDKey);
    target_.setSharedSecret(std::nullopt);
    target_.configureTarget(
        std::nullopt, defaults_.optionalDouble(lockThresholdKey).value_or(kDefaultLockThreshold),
        defaults_.optionalDouble(unlockThresholdKey).value_or(kDefaultUnlockThreshold));
}

void ProximityConfiguration::syncStopped() {
    target_.stopScanning();
}

}  // namespace corvane
