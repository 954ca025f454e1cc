#include "proximity/BLECentralService.hpp"

#include <algorithm>
#include <cmath>

#include "events/NotificationNames.hpp"
#include "proximity/RotatingCode.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

// Failure reasons of the rotating-code verification, shown to the user.
constexpr std::string_view kNoPeripheral = "sin peripheral descubierto todavía";
constexpr std::string_view kNoSecret =
    "sin secreto compartido (el Mac no lo ha recibido de get_config.php)";
constexpr std::string_view kAlreadyRunning = "verificación anterior todavía en curso";
constexpr std::string_view kTimedOut = "tiempo agotado esperando el código del móvil (8s)";
constexpr std::string_view kNoTargetOnConnect = "sin UUID objetivo al conectar";
constexpr std::string_view kNoCodeCharacteristic =
    "el servicio no tiene la característica de código rotatorio esperada";
constexpr std::string_view kSecretGone = "sin secreto compartido al momento de verificar";

std::string describe(const OptionalBluetoothError& error, std::string_view fallback) {
    return error ? error->description : std::string(fallback);
}

}  // namespace

BLECentralService::BLECentralService(BluetoothCentral& central, NotificationCenter& notifications,
                                     RunLoop& loop, Clock& clock)
    : central_(central),
      notifications_(notifications),
      loop_(loop),
      clock_(clock),
      codeCharacteristic_(*BluetoothUuid::parse(codeCharacteristicUUID)) {
    central_.setDelegate(this);
}

BLECentralService::~BLECentralService() {
    central_.setDelegate(nullptr);
}

void BLECentralService::configure(std::optional<std::string_view> peripheralUUID,
                                  double lockThreshold, double unlockThreshold) {
    lockThreshold_ = lockThreshold;
    unlockThreshold_ = unlockThreshold;

    const std::optional<BluetoothUuid> uuid =
        peripheralUUID ? BluetoothUuid::parse(*peripheralUUID) : std::nullopt;
    if (uuid == target_) return;

    target_ = uuid;
    targetText_ = uuid ? uuid->toString() : std::string();
    filter_.reset();
    lastSeenAt_.reset();
    updateState(ProximityState::unknown, std::nullopt);

    NotificationPayload changed;
    if (target_) changed.set(payload::peripheralUUID, targetText_);
    notifications_.post(notification::peripheralUUIDChanged, this, changed);
    logLine(target_ ? "BLECentralService: nuevo teléfono objetivo -- " + targetText_
                    : std::string("BLECentralService: teléfono objetivo borrado"));

    if (!target_) {
        // A phone that is no longer ours must not keep moving the state.
        stopScanning();
    } else if (central_.state() == BluetoothRadioState::poweredOn) {
        startScanning();
    }
}

void BLECentralService::startScanning() {
    if (!target_) return;
    central_.stopScan();
    central_.scanForPeripherals({*target_}, /*allowDuplicates=*/true);
    lostCheckTimer_ = loop_.scheduleRepeating(seconds(lostCheckInterval), [this] { checkLost(); });
}

void BLECentralService::resumeScanning() {
    if (isScanning() || central_.state() != BluetoothRadioState::poweredOn) return;
    startScanning();
}

void BLECentralService::stopScanning() {
    central_.stopScan();
    lostCheckTimer_.cancel();
}

void BLECentralService::checkLost() {
    if (!lastSeenAt_) return;
    if (clock_.now() - *lastSeenAt_ <= seconds(peripheralLostTimeout)) return;
    declareLost("sin anuncios durante más de 30 s");
}

// Clearing lastSeenAt_ makes the phone lost only once, however it was found
// missing, until an advertisement brings it back.
void BLECentralService::declareLost(std::string_view why) {
    if (!lastSeenAt_) return;
    filter_.reset();
    lastSeenAt_.reset();
    updateState(ProximityState::lost, std::nullopt);
    if (target_) {
        logLine("BLECentralService: teléfono perdido -- " + std::string(why));
        NotificationPayload lost;
        lost.set(payload::peripheralUUID, targetText_);
        notifications_.post(notification::peripheralLost, this, lost);
    }
}

void BLECentralService::updateState(ProximityState state, std::optional<double> rssi) {
    if (state == currentState_) return;
    currentState_ = state;
    NotificationPayload changed;
    changed.set(payload::state, state);
    if (rssi) changed.set(payload::rssi, *rssi);
    if (target_) changed.set(payload::peripheralUUID, targetText_);
    notifications_.post(notification::proximityChanged, this, changed);
    // Whoever reads the log has to see why the screen locked or unlocked.
    if (target_ && state != ProximityState::unknown) {
        std::string line = "BLECentralService: proximidad -- " + std::string(toString(state));
        if (rssi) line += " (" + std::to_string(std::lround(*rssi)) + " dBm)";
        logLine(line);
    }
}

void BLECentralService::centralDidUpdateState(BluetoothRadioState state) {
    const bool poweredOn = state == BluetoothRadioState::poweredOn;
    NotificationPayload radio;
    radio.set(payload::poweredOn, poweredOn);
    notifications_.post(notification::bluetoothStateChanged, this, radio);
    if (poweredOn) {
        if (target_) startScanning();
    } else {
        stopScanning();
    }
}

void BLECentralService::centralDidDiscover(const PeripheralId& peripheral, int rssi) {
    if (rssi == kRssiUnavailable) return;
    // The scan stops when the phone is cleared, but reports the radio made
    // before that may still be on their way; they belong to no phone of ours.
    if (!target_) return;
    discovered_ = peripheral;
    lastSeenAt_ = clock_.now();
    const double smoothed = filter_.addSample(rssi);

    NotificationPayload reading;
    reading.set(payload::rssi, smoothed).set(payload::rawRssi, static_cast<double>(rssi));
    notifications_.post(notification::rssiUpdated, this, reading);

    updateState(RSSISmoothingFilter::classify(smoothed, lockThreshold_, unlockThreshold_),
                smoothed);
}

void BLECentralService::centralDidLosePeripheral(const PeripheralId& peripheral) {
    // Lost detection runs only while scanning. A phone that changed its
    // address is followed under its new id by now, and the radio forgetting
    // the old one says nothing about the phone.
    if (!isScanning() || discovered_ != peripheral) return;
    declareLost("la radio ha dejado de verlo");
}

// --- Rotating-code verification -------------------------------------------

void BLECentralService::verifyRotatingCode(AuthCompletion completion) {
    if (!discovered_) return completion(false, std::string(kNoPeripheral));
    if (!authSharedSecretHex_ || authSharedSecretHex_->empty()) {
        return completion(false, std::string(kNoSecret));
    }
    if (pendingAuthCompletion_) return completion(false, std::string(kAlreadyRunning));

    pendingAuthCompletion_ = std::move(completion);
    authPeripheral_ = discovered_;
    authTimeoutTimer_ = loop_.schedule(seconds(authTimeout),
                                       [this] { finishVerification(false, std::string(kTimedOut)); });
    logLine("BLECentralService: verificando el código rotatorio del móvil");
    central_.connect(*authPeripheral_);
}

void BLECentralService::finishVerification(bool success, std::string reason) {
    authTimeoutTimer_.cancel();
    if (authPeripheral_) {
        const auto state = central_.connectionState(*authPeripheral_);
        if (state == PeripheralConnectionState::connected ||
            state == PeripheralConnectionState::connecting) {
            central_.cancelConnection(*authPeripheral_);
        }
    }
    AuthCompletion completion = std::move(pendingAuthCompletion_);
    pendingAuthCompletion_ = nullptr;
    authPeripheral_.reset();
    if (!completion) return;
    logLine(success ? std::string("BLECentralService: código rotatorio verificado")
                    : "BLECentralService: verificación fallida -- " + reason);
    if (success) {
        completion(true, std::nullopt);
    } else {
        completion(false, std::move(reason));
    }
}

// Callbacks for a peripheral other than the one being verified, or arriving
// after the verification ended (the disconnection its own end causes, a late
// connection), change nothing.
bool BLECentralService::concernsVerification(const PeripheralId& peripheral) const {
    return pendingAuthCompletion_ && authPeripheral_ == peripheral;
}

void BLECentralService::centralDidConnect(const PeripheralId& peripheral) {
    if (!concernsVerification(peripheral)) return;
    if (!target_) return finishVerification(false, std::string(kNoTargetOnConnect));
    central_.discoverServices(peripheral, {*target_});
}

void BLECentralService::centralDidFailToConnect(const PeripheralId& peripheral,
                                                const OptionalBluetoothError& error) {
    if (!concernsVerification(peripheral)) return;
    finishVerification(false, "fallo al conectar por GATT: " + describe(error, "desconocido"));
}

void BLECentralService::centralDidDisconnect(const PeripheralId& peripheral,
                                             const OptionalBluetoothError& error) {
    if (!concernsVerification(peripheral)) return;
    finishVerification(false, "desconectado antes de terminar: " + describe(error, "sin motivo"));
}

void BLECentralService::peripheralDidDiscoverServices(const PeripheralId& peripheral,
                                                      const std::vector<GattService>& services,
                                                      const OptionalBluetoothError& error) {
    if (!concernsVerification(peripheral)) return;
    if (error || services.empty()) {
        return finishVerification(false, "el móvil no expone ningún servicio GATT (" +
                                             describe(error, "sin servicios") + ")");
    }
    central_.discoverCharacteristics(peripheral, services.front(), {codeCharacteristic_});
}

void BLECentralService::peripheralDidDiscoverCharacteristics(
    const PeripheralId& peripheral, const GattService& /*service*/,
    const std::vector<GattCharacteristic>& characteristics, const OptionalBluetoothError& error) {
    if (!concernsVerification(peripheral)) return;
    const auto code = std::find_if(characteristics.begin(), characteristics.end(),
                                   [&](const GattCharacteristic& c) {
                                       return c.uuid == codeCharacteristic_;
                                   });
    if (error || code == characteristics.end()) {
        return finishVerification(false, std::string(kNoCodeCharacteristic));
    }
    // The value is never read actively: the phone sends the current code
    // once the subscription is on.
    central_.setNotifyValue(peripheral, *code, true);
}

void BLECentralService::peripheralDidUpdateNotificationState(
    const PeripheralId& peripheral, const GattCharacteristic& characteristic,
    const OptionalBluetoothError& error) {
    if (!concernsVerification(peripheral)) return;
    if (characteristic.uuid == codeCharacteristic_ && error) {
        finishVerification(false,
                           "no se pudo suscribir a la característica (" + error->description + ")");
    }
}

void BLECentralService::peripheralDidUpdateValue(const PeripheralId& peripheral,
                                                 const GattCharacteristic& characteristic,
                                                 const std::optional<Bytes>& value,
                                                 const OptionalBluetoothError& error) {
    if (!concernsVerification(peripheral)) return;
    if (characteristic.uuid != codeCharacteristic_ || error || !value || value->empty()) {
        return finishVerification(
            false, "sin datos en la característica (" + describe(error, "vacía") + ")");
    }
    if (!authSharedSecretHex_ || authSharedSecretHex_->empty()) {
        return finishVerification(false, std::string(kSecretGone));
    }
    const bool matched = RotatingCode::matches(*value, *authSharedSecretHex_, clock_.wallNow());
    central_.setNotifyValue(peripheral, characteristic, false);
    if (matched) return finishVerification(true);
    finishVerification(false, "el código leído (" + std::to_string(value->size()) +
                                  " bytes) no coincide con ningún HMAC esperado");
}

}  // namespace corvane
