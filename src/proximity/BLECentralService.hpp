#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "events/DefaultThresholds.hpp"
#include "events/NotificationCenter.hpp"
#include "events/ProximityState.hpp"
#include "platform/BluetoothCentral.hpp"
#include "proximity/RSSISmoothingFilter.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// The computer's Bluetooth LE central. It follows one phone, the target: it
// scans for the phone's own service UUID with duplicates, feeds the RSSI of
// every advertisement through the smoothing filter, classifies the smoothed
// value against the two thresholds, declares the phone lost after 30 s of
// silence (or at once when the radio forgets it) and announces all of it on
// the notification center. On request it also makes the phone prove itself
// with its rotating code over GATT.
//
// Main run loop only, like every callback of the central.
class BLECentralService final : private BluetoothCentralDelegate {
public:
    // (authenticated, reason): the reason is none on success.
    using AuthCompletion = std::function<void(bool, std::optional<std::string>)>;

    static constexpr double defaultLockThreshold = kDefaultLockThreshold;
    static constexpr double defaultUnlockThreshold = kDefaultUnlockThreshold;
    static constexpr double peripheralLostTimeout = 30.0;  // seconds
    static constexpr double lostCheckInterval = 5.0;       // seconds
    static constexpr double authTimeout = 8.0;             // seconds
    static constexpr std::string_view codeCharacteristicUUID =
        "6e400003-b5a3-f393-e0a9-e50e24dcca9e";

    BLECentralService(BluetoothCentral& central, NotificationCenter& notifications,
                      RunLoop& loop, Clock& clock);
    ~BLECentralService() override;
    BLECentralService(const BLECentralService&) = delete;
    BLECentralService& operator=(const BLECentralService&) = delete;

    // Called after every configuration fetch. Stores the thresholds; a new
    // (or cleared) target resets the filter and the state, announces the
    // change and restarts the scan. A text that is not a UUID counts as none.
    void configure(std::optional<std::string_view> peripheralUUID, double lockThreshold,
                   double unlockThreshold);
    // Stops the scan and the lost check; target and state stay as they are.
    void stopScanning();
    // Starts them again for the same target (configure leaves a target it
    // already has alone), when there is a target and the radio is on and
    // they are not running already.
    void resumeScanning();
    // Connects to the phone, subscribes to its code characteristic and checks
    // the first value against the codes of the shared secret. The completion
    // runs exactly once: at once when the check cannot start, otherwise later
    // on the main run loop (at the latest after 8 s).
    void verifyRotatingCode(AuthCompletion completion);

    // Written by the configuration service just before `configure`.
    void setAuthSharedSecretHex(std::optional<std::string> secretHex) {
        authSharedSecretHex_ = std::move(secretHex);
    }
    bool hasAuthSharedSecret() const { return authSharedSecretHex_.has_value(); }

    // A threshold changed on this computer takes effect with the next
    // advertisement; the current state is not re-evaluated.
    double lockThreshold() const { return lockThreshold_; }
    double unlockThreshold() const { return unlockThreshold_; }
    void setLockThreshold(double value) { lockThreshold_ = value; }
    void setUnlockThreshold(double value) { unlockThreshold_ = value; }

    ProximityState currentState() const { return currentState_; }
    const std::optional<BluetoothUuid>& targetPeripheralUUID() const { return target_; }
    const std::optional<PeripheralId>& discoveredPeripheral() const { return discovered_; }
    std::optional<MonoTime> lastSeenAt() const { return lastSeenAt_; }
    std::optional<double> smoothedRssi() const { return filter_.smoothedValue(); }
    bool isScanning() const { return lostCheckTimer_.isActive(); }
    bool isVerifying() const { return static_cast<bool>(pendingAuthCompletion_); }

private:
    void startScanning();
    void checkLost();
    void declareLost(std::string_view why);
    void updateState(ProximityState state, std::optional<double> rssi);
    void finishVerification(bool success, std::string reason = {});
    bool concernsVerification(const PeripheralId& peripheral) const;

    void centralDidUpdateState(BluetoothRadioState state) override;
    void centralDidDiscover(const PeripheralId& peripheral, int rssi) override;
    void centralDidLosePeripheral(const PeripheralId& peripheral) override;
    void centralDidConnect(const PeripheralId& peripheral) override;
    void centralDidFailToConnect(const PeripheralId& peripheral,
                                 const OptionalBluetoothError& error) override;
    void centralDidDisconnect(const PeripheralId& peripheral,
                              const OptionalBluetoothError& error) override;
    void peripheralDidDiscoverServices(const PeripheralId& peripheral,
                                       const std::vector<GattService>& services,
                                       const OptionalBluetoothError& error) override;
    void peripheralDidDiscoverCharacteristics(
        const PeripheralId& peripheral, const GattService& service,
        const std::vector<GattCharacteristic>& characteristics,
        const OptionalBluetoothError& error) override;
    void peripheralDidUpdateNotificationState(const PeripheralId& peripheral,
                                              const GattCharacteristic& characteristic,
                                              const OptionalBluetoothError& error) override;
    void peripheralDidUpdateValue(const PeripheralId& peripheral,
                                  const GattCharacteristic& characteristic,
                                  const std::optional<Bytes>& value,
                                  const OptionalBluetoothError& error) override;

    BluetoothCentral& central_;
    NotificationCenter& notifications_;
    RunLoop& loop_;
    Clock& clock_;
    const BluetoothUuid codeCharacteristic_;

    RSSISmoothingFilter filter_;
    std::optional<BluetoothUuid> target_;
    std::string targetText_;  // rendered once, not per notification
    double lockThreshold_ = defaultLockThreshold;
    double unlockThreshold_ = defaultUnlockThreshold;
    ProximityState currentState_ = ProximityState::unknown;
    std::optional<MonoTime> lastSeenAt_;
    Timer lostCheckTimer_;

    std::optional<std::string> authSharedSecretHex_;
    std::optional<PeripheralId> discovered_;
    // The peripheral the running verification connected to: a later
    // advertisement may replace `discovered_`, and the connection to cancel
    // is this one.
    std::optional<PeripheralId> authPeripheral_;
    AuthCompletion pendingAuthCompletion_;
    Timer authTimeoutTimer_;
};

}  // namespace corvane
