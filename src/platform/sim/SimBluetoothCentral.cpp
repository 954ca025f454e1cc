#include "platform/sim/SimBluetoothCentral.hpp"

#include <algorithm>

#include "platform/sim/SimPhone.hpp"

namespace corvane {

SimBluetoothCentral::SimBluetoothCentral(RunLoop& loop, BluetoothRadioState initial)
    : loop_(loop), state_(initial) {}

void SimBluetoothCentral::setDelegate(BluetoothCentralDelegate* delegate) {
    delegate_ = delegate;
    if (delegate_ != nullptr) setRadioState(state_);
}

void SimBluetoothCentral::setRadioState(BluetoothRadioState state) {
    state_ = state;
    if (state != BluetoothRadioState::poweredOn) scanning_ = false;
    loop_.post([this, alive = std::weak_ptr<bool>(alive_), state] {
        if (alive.expired()) return;
        if (delegate_ != nullptr) delegate_->centralDidUpdateState(state);
    });
}

void SimBluetoothCentral::scanForPeripherals(const std::vector<BluetoothUuid>& services,
                                             bool allowDuplicates) {
    scanning_ = true;
    scanServices_ = services;
    allowDuplicates_ = allowDuplicates;
    reported_.clear();
    ++scanStarts_;
}

void SimBluetoothCentral::stopScan() {
    scanning_ = false;
}

bool SimBluetoothCentral::advertise(const PeripheralId& peripheral, const BluetoothUuid& service,
                                    int rssi) {
    if (!scanning_ || state_ != BluetoothRadioState::poweredOn || delegate_ == nullptr) return false;
    if (std::find(scanServices_.begin(), scanServices_.end(), service) == scanServices_.end()) {
        return false;
    }
    if (!allowDuplicates_) {
        if (std::find(reported_.begin(), reported_.end(), peripheral) != reported_.end()) {
            return false;
        }
        reported_.push_back(peripheral);
    }
    delegate_->centralDidDiscover(peripheral, rssi);
    return true;
}

SimPhone* SimBluetoothCentral::phone(const PeripheralId& peripheral) const {
    const auto found = phones_.find(peripheral);
    return found == phones_.end() ? nullptr : found->second;
}

void SimBluetoothCentral::addPhone(SimPhone& phone) {
    phones_[phone.id()] = &phone;
}

void SimBluetoothCentral::removePhone(const SimPhone& phone) {
    phones_.erase(phone.id());
    links_.erase(phone.id());
}

void SimBluetoothCentral::deliverLater(const PeripheralId& peripheral, Duration delay,
                                       std::function<void(BluetoothCentralDelegate&)> call) {
    Link& link = links_[peripheral];
    std::erase_if(link.pending, [](const Timer& t) { return !t.isActive(); });
    link.pending.push_back(loop_.schedule(delay, [this, call = std::move(call)] {
        if (delegate_ != nullptr) call(*delegate_);
    }));
}

void SimBluetoothCentral::connect(const PeripheralId& peripheral) {
    ++connects_;
    SimPhone* target = phone(peripheral);
    const Duration delay = target ? target->answerDelay : Duration::zero();
    if (target == nullptr || target->behaviour == SimPhone::Behaviour::refusesConnection) {
        deliverLater(peripheral, delay, [peripheral](BluetoothCentralDelegate& d) {
            d.centralDidFailToConnect(peripheral, BluetoothError{"el periférico rechazó la conexión"});
        });
        return;
    }
    links_[peripheral].state = PeripheralConnectionState::connecting;
    deliverLater(peripheral, delay, [this, peripheral](BluetoothCentralDelegate& d) {
        links_[peripheral].state = PeripheralConnectionState::connected;
        d.centralDidConnect(peripheral);
    });
}

void SimBluetoothCentral::cancelConnection(const PeripheralId& peripheral) {
    ++cancels_;
    const auto found = links_.find(peripheral);
    if (found == links_.end() || found->second.state == PeripheralConnectionState::disconnected) {
        return;
    }
    found->second = Link{};
    deliverLater(peripheral, Duration::zero(), [peripheral](BluetoothCentralDelegate& d) {
        d.centralDidDisconnect(peripheral, std::nullopt);
    });
}

void SimBluetoothCentral::dropConnection(const PeripheralId& peripheral,
                                         OptionalBluetoothError error) {
    links_[peripheral] = Link{};
    deliverLater(peripheral, Duration::zero(),
                 [peripheral, error = std::move(error)](BluetoothCentralDelegate& d) {
                     d.centralDidDisconnect(peripheral, error);
                 });
}

PeripheralConnectionState SimBluetoothCentral::connectionState(const PeripheralId& peripheral) const {
    const auto found = links_.find(peripheral);
    return found == links_.end() ? PeripheralConnectionState::disconnected : found->second.state;
}

bool SimBluetoothCentral::isNotifying(const PeripheralId& peripheral) const {
    const auto found = links_.find(peripheral);
    return found != links_.end() && found->second.notifying;
}

void SimBluetoothCentral::discoverServices(const PeripheralId& peripheral,
                                           const std::vector<BluetoothUuid>& services) {
    SimPhone* target = phone(peripheral);
    std::vector<GattService> found;
    if (target != nullptr && target->behaviour != SimPhone::Behaviour::noService &&
        (services.empty() || std::find(services.begin(), services.end(), target->serviceUUID()) !=
                                 services.end())) {
        found.push_back(GattService{peripheral + "/service0010", target->serviceUUID()});
    }
    deliverLater(peripheral, target ? target->answerDelay : Duration::zero(),
                 [peripheral, found](BluetoothCentralDelegate& d) {
                     d.peripheralDidDiscoverServices(peripheral, found, std::nullopt);
                 });
}

void SimBluetoothCentral::discoverCharacteristics(const PeripheralId& peripheral,
                                                  const GattService& service,
                                                  const std::vector<BluetoothUuid>& characteristics) {
    SimPhone* target = phone(peripheral);
    std::vector<GattCharacteristic> found;
    if (target != nullptr && target->behaviour != SimPhone::Behaviour::noCharacteristic &&
        (characteristics.empty() ||
         std::find(characteristics.begin(), characteristics.end(), target->codeCharacteristic()) !=
             characteristics.end())) {
        found.push_back(GattCharacteristic{service.handle + "/char0011", target->codeCharacteristic()});
    }
    deliverLater(peripheral, target ? target->answerDelay : Duration::zero(),
                 [peripheral, service, found](BluetoothCentralDelegate& d) {
                     d.peripheralDidDiscoverCharacteristics(peripheral, service, found, std::nullopt);
                 });
}

void SimBluetoothCentral::setNotifyValue(const PeripheralId& peripheral,
                                         const GattCharacteristic& characteristic, bool enabled) {
    SimPhone* target = phone(peripheral);
    if (target == nullptr) return;
    const Duration delay = target->answerDelay;
    if (enabled && target->behaviour == SimPhone::Behaviour::refusesSubscription) {
        deliverLater(peripheral, delay, [peripheral, characteristic](BluetoothCentralDelegate& d) {
            d.peripheralDidUpdateNotificationState(peripheral, characteristic,
                                                   BluetoothError{"escritura no permitida"});
        });
        return;
    }
    links_[peripheral].notifying = enabled;
    deliverLater(peripheral, delay, [peripheral, characteristic](BluetoothCentralDelegate& d) {
        d.peripheralDidUpdateNotificationState(peripheral, characteristic, std::nullopt);
    });
    if (!enabled) return;

    switch (target->behaviour) {
        case SimPhone::Behaviour::neverAnswers:
            return;
        case SimPhone::Behaviour::disconnectsMidway:
            deliverLater(peripheral, 2 * delay, [this, peripheral](BluetoothCentralDelegate&) {
                dropConnection(peripheral, BluetoothError{"el periférico cerró la conexión"});
            });
            return;
        default:
            deliverLater(peripheral, 2 * delay,
                         [peripheral, characteristic, value = target->codeValue()](
                             BluetoothCentralDelegate& d) {
                             d.peripheralDidUpdateValue(peripheral, characteristic, value,
                                                        std::nullopt);
                         });
    }
}

void SimBluetoothCentral::notifyValue(const PeripheralId& peripheral,
                                      const GattCharacteristic& characteristic,
                                      std::optional<Bytes> value, OptionalBluetoothError error) {
    deliverLater(peripheral, Duration::zero(),
                 [peripheral, characteristic, value = std::move(value),
                  error = std::move(error)](BluetoothCentralDelegate& d) {
                     d.peripheralDidUpdateValue(peripheral, characteristic, value, error);
                 });
}

}  // namespace corvane
