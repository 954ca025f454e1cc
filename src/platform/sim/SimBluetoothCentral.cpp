#include "platform/sim/SimBluetoothCentral.hpp"

#include <algorithm>

#include "platform/sim/SimPhone.hpp"

namespace corvane {

namespace {

bool wanted(const std::vector<BluetoothUuid>& filter, const BluetoothUuid& uuid) {
    return filter.empty() || std::find(filter.begin(), filter.end(), uuid) != filter.end();
}

}  // namespace

SimBluetoothCentral::SimBluetoothCentral(RunLoop& loop, BluetoothRadioState initial)
    : loop_(loop), state_(initial) {}

void SimBluetoothCentral::report(Report call) {
    std::erase_if(reports_, [](const Timer& t) { return !t.isActive(); });
    reports_.push_back(loop_.schedule(Duration::zero(), [this, call = std::move(call)] {
        if (delegate_ != nullptr) call(*delegate_);
    }));
}

void SimBluetoothCentral::setDelegate(BluetoothCentralDelegate* delegate) {
    delegate_ = delegate;
    if (delegate_ != nullptr) setRadioState(state_);
}

void SimBluetoothCentral::setRadioState(BluetoothRadioState state) {
    state_ = state;
    if (state != BluetoothRadioState::poweredOn) scanning_ = false;
    report([state](BluetoothCentralDelegate& d) { d.centralDidUpdateState(state); });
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
    if (!scanning_ || state_ != BluetoothRadioState::poweredOn) return false;
    if (std::find(scanServices_.begin(), scanServices_.end(), service) == scanServices_.end()) {
        return false;
    }
    if (!allowDuplicates_) {
        if (std::find(reported_.begin(), reported_.end(), peripheral) != reported_.end()) {
            return false;
        }
        reported_.push_back(peripheral);
    }
    known_.insert(peripheral);
    report([peripheral, rssi](BluetoothCentralDelegate& d) {
        d.centralDidDiscover(peripheral, rssi);
    });
    return true;
}

bool SimBluetoothCentral::forget(const PeripheralId& peripheral) {
    std::erase(reported_, peripheral);
    if (known_.erase(peripheral) == 0) return false;
    report([peripheral](BluetoothCentralDelegate& d) { d.centralDidLosePeripheral(peripheral); });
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
                                       Report call) {
    Link& link = links_[peripheral];
    std::erase_if(link.pending, [](const Timer& t) { return !t.isActive(); });
    link.pending.push_back(loop_.schedule(delay, [this, call = std::move(call)] {
        if (delegate_ != nullptr) call(*delegate_);
    }));
}

void SimBluetoothCentral::connect(const PeripheralId& peripheral) {
    ++connects_;
    SimPhone* target = phone(peripheral);
    if (target == nullptr) {
        deliverLater(peripheral, Duration::zero(), [peripheral](BluetoothCentralDelegate& d) {
            d.centralDidFailToConnect(peripheral, BluetoothError{"periférico desconocido"});
        });
        return;
    }
    const SimReply reply = target->takeReply(SimOperation::connect);
    links_[peripheral].state = PeripheralConnectionState::connecting;
    switch (reply.kind) {
        case SimReply::Kind::silence:
            return;
        case SimReply::Kind::fail:
        case SimReply::Kind::dropLink:
        case SimReply::Kind::empty:
            deliverLater(peripheral, target->answerDelay,
                         [this, peripheral, reply](BluetoothCentralDelegate& d) {
                             links_[peripheral].state = PeripheralConnectionState::disconnected;
                             d.centralDidFailToConnect(peripheral, BluetoothError{reply.error});
                         });
            return;
        default:
            deliverLater(peripheral, target->answerDelay,
                         [this, peripheral](BluetoothCentralDelegate& d) {
                             links_[peripheral].state = PeripheralConnectionState::connected;
                             d.centralDidConnect(peripheral);
                         });
    }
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

PeripheralConnectionState SimBluetoothCentral::connectionState(
    const PeripheralId& peripheral) const {
    const auto found = links_.find(peripheral);
    return found == links_.end() ? PeripheralConnectionState::disconnected : found->second.state;
}

bool SimBluetoothCentral::isNotifying(const PeripheralId& peripheral) const {
    const auto found = links_.find(peripheral);
    return found != links_.end() && found->second.notifying;
}

template <typename Item, typename Answer>
SimReply SimBluetoothCentral::answerStep(const PeripheralId& peripheral, SimOperation operation,
                                         std::vector<Item> found, Answer answer) {
    SimPhone* target = phone(peripheral);
    if (target == nullptr) {
        deliverLater(peripheral, Duration::zero(), [answer](BluetoothCentralDelegate& d) {
            answer(d, std::vector<Item>{}, BluetoothError{"periférico desconocido"});
        });
        return SimReply::silent();
    }
    SimReply reply = target->takeReply(operation);
    const Duration delay = target->answerDelay;
    switch (reply.kind) {
        case SimReply::Kind::silence:
            break;
        case SimReply::Kind::dropLink:
            deliverLater(peripheral, delay, [this, peripheral, reply](BluetoothCentralDelegate&) {
                dropConnection(peripheral, BluetoothError{reply.error});
            });
            break;
        case SimReply::Kind::fail:
            deliverLater(peripheral, delay, [answer, reply](BluetoothCentralDelegate& d) {
                answer(d, std::vector<Item>{}, BluetoothError{reply.error});
            });
            break;
        case SimReply::Kind::empty:
            found.clear();
            [[fallthrough]];
        default:
            deliverLater(peripheral, delay, [answer, found](BluetoothCentralDelegate& d) {
                answer(d, found, std::nullopt);
            });
    }
    return reply;
}

void SimBluetoothCentral::discoverServices(const PeripheralId& peripheral,
                                           const std::vector<BluetoothUuid>& services) {
    std::vector<GattService> found;
    if (SimPhone* target = phone(peripheral);
        target != nullptr && wanted(services, target->serviceUUID())) {
        found.push_back(GattService{peripheral + "/service0010", target->serviceUUID()});
    }
    answerStep(peripheral, SimOperation::discoverServices, std::move(found),
               [peripheral](BluetoothCentralDelegate& d, const std::vector<GattService>& list,
                            const OptionalBluetoothError& error) {
                   d.peripheralDidDiscoverServices(peripheral, list, error);
               });
}

void SimBluetoothCentral::discoverCharacteristics(
    const PeripheralId& peripheral, const GattService& service,
    const std::vector<BluetoothUuid>& characteristics) {
    std::vector<GattCharacteristic> found;
    if (SimPhone* target = phone(peripheral);
        target != nullptr && wanted(characteristics, target->codeCharacteristic())) {
        found.push_back(
            GattCharacteristic{service.handle + "/char0011", target->codeCharacteristic()});
    }
    answerStep(peripheral, SimOperation::discoverCharacteristics, std::move(found),
               [peripheral, service](BluetoothCentralDelegate& d,
                                     const std::vector<GattCharacteristic>& list,
                                     const OptionalBluetoothError& error) {
                   d.peripheralDidDiscoverCharacteristics(peripheral, service, list, error);
               });
}

void SimBluetoothCentral::setNotifyValue(const PeripheralId& peripheral,
                                         const GattCharacteristic& characteristic, bool enabled) {
    SimPhone* target = phone(peripheral);
    if (target == nullptr) return;
    if (!enabled) {
        links_[peripheral].notifying = false;
        deliverLater(peripheral, target->answerDelay,
                     [peripheral, characteristic](BluetoothCentralDelegate& d) {
                         d.peripheralDidUpdateNotificationState(peripheral, characteristic,
                                                                std::nullopt);
                     });
        return;
    }
    const SimReply subscribed = answerStep(
        peripheral, SimOperation::subscribe, std::vector<GattCharacteristic>{characteristic},
        [peripheral, characteristic](BluetoothCentralDelegate& d,
                                     const std::vector<GattCharacteristic>&,
                                     const OptionalBluetoothError& error) {
            d.peripheralDidUpdateNotificationState(peripheral, characteristic, error);
        });
    if (subscribed.kind != SimReply::Kind::answer) return;
    links_[peripheral].notifying = true;

    const SimReply code = target->takeReply(SimOperation::sendCode);
    std::optional<Bytes> value;
    switch (code.kind) {
        case SimReply::Kind::silence:
            return;
        case SimReply::Kind::dropLink:
            deliverLater(peripheral, 2 * target->answerDelay,
                         [this, peripheral, code](BluetoothCentralDelegate&) {
                             dropConnection(peripheral, BluetoothError{code.error});
                         });
            return;
        case SimReply::Kind::empty:
            value = Bytes{};
            break;
        case SimReply::Kind::value:
            value = code.bytes;
            break;
        case SimReply::Kind::fail:
            notifyValue(peripheral, characteristic, std::nullopt, BluetoothError{code.error});
            return;
        case SimReply::Kind::answer:
            value = target->codeAt(0);
            break;
    }
    deliverLater(peripheral, 2 * target->answerDelay,
                 [peripheral, characteristic, value](BluetoothCentralDelegate& d) {
                     d.peripheralDidUpdateValue(peripheral, characteristic, value, std::nullopt);
                 });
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
