#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/BluetoothCentral.hpp"
#include "platform/sim/SimReply.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class SimPhone;

// A Bluetooth central in memory. Simulated phones register with it and
// advertise through it; it reports to its delegate the way a real radio does:
// every outcome of an operation arrives later, posted on the run loop.
// Tests script the radio state and read what the logic asked for.
class SimBluetoothCentral final : public BluetoothCentral {
  public:
    explicit SimBluetoothCentral(RunLoop& loop,
                                 BluetoothRadioState initial = BluetoothRadioState::poweredOn);

    // BluetoothCentral
    void setDelegate(BluetoothCentralDelegate* delegate) override;
    BluetoothRadioState state() const override { return state_; }
    void scanForPeripherals(const std::vector<BluetoothUuid>& services,
                            bool allowDuplicates) override;
    void stopScan() override;
    void connect(const PeripheralId& peripheral) override;
    void cancelConnection(const PeripheralId& peripheral) override;
    PeripheralConnectionState connectionState(const PeripheralId& peripheral) const override;
    void discoverServices(const PeripheralId& peripheral,
                          const std::vector<BluetoothUuid>& services) override;
    void discoverCharacteristics(const PeripheralId& peripheral, const GattService& service,
                                 const std::vector<BluetoothUuid>& characteristics) override;
    void setNotifyValue(const PeripheralId& peripheral, const GattCharacteristic& characteristic,
                        bool enabled) override;

    // Scripting: the radio is switched (reported to the delegate, also when
    // the value repeats, as real radios do).
    void setRadioState(BluetoothRadioState state);

    // The radio hears one advertisement when a scan for `service` is running
    // and the radio is on (and, without duplicates, only the first time per
    // peripheral). Returns whether it did; the report reaches the delegate on
    // a later turn of the loop, as a real radio's does, even if the scan has
    // stopped by then.
    bool advertise(const PeripheralId& peripheral, const BluetoothUuid& service, int rssi);
    // The radio forgets a peripheral it has not heard for a while, as BlueZ
    // drops a device object: the delegate hears of the loss (later, on the
    // loop) if this radio had reported the peripheral, and the next
    // advertisement is news again. Returns whether the loss is reported.
    bool forget(const PeripheralId& peripheral);

    // Tells the peripheral's side that the link dropped: the delegate hears
    // a disconnection with `error`.
    void dropConnection(const PeripheralId& peripheral, OptionalBluetoothError error);
    // Delivers a characteristic value as if the peripheral had notified it.
    void notifyValue(const PeripheralId& peripheral, const GattCharacteristic& characteristic,
                     std::optional<Bytes> value, OptionalBluetoothError error = std::nullopt);

    // What the logic asked for, for tests.
    bool isScanning() const { return scanning_; }
    const std::vector<BluetoothUuid>& scannedServices() const { return scanServices_; }
    bool scanAllowsDuplicates() const { return allowDuplicates_; }
    int scanStartCount() const { return scanStarts_; }
    int connectCount() const { return connects_; }
    int cancelConnectionCount() const { return cancels_; }
    bool isNotifying(const PeripheralId& peripheral) const;

  private:
    friend class SimPhone;
    void addPhone(SimPhone& phone);
    void removePhone(const SimPhone& phone);
    SimPhone* phone(const PeripheralId& peripheral) const;
    using Report = std::function<void(BluetoothCentralDelegate&)>;
    // Reports something the radio saw, on a later turn of the loop.
    void report(Report call);
    // Reports an outcome of the link to `peripheral` after `delay` (on a
    // later turn of the loop even when zero). Cancelling the connection drops
    // every report still pending, as a real link would.
    void deliverLater(const PeripheralId& peripheral, Duration delay, Report call);
    // Answers a GATT step with `found` unless the phone's reply says
    // otherwise; returns the reply so the caller can act on the rest.
    template <typename Item, typename Answer>
    SimReply answerStep(const PeripheralId& peripheral, SimOperation operation,
                        std::vector<Item> found, Answer answer);

    struct Link {
        PeripheralConnectionState state = PeripheralConnectionState::disconnected;
        bool notifying = false;
        std::vector<Timer> pending;  // delayed answers of the peripheral; dropped with the link
    };

    RunLoop& loop_;
    // Radio reports still on their way; they go with the central.
    std::vector<Timer> reports_;
    BluetoothCentralDelegate* delegate_ = nullptr;
    BluetoothRadioState state_;
    bool scanning_ = false;
    bool allowDuplicates_ = false;
    std::vector<BluetoothUuid> scanServices_;
    std::vector<PeripheralId> reported_;  // peripherals already reported by this scan
    std::set<PeripheralId> known_;        // peripherals ever reported and not forgotten since
    int scanStarts_ = 0;
    int connects_ = 0;
    int cancels_ = 0;
    std::map<PeripheralId, SimPhone*> phones_;
    std::map<PeripheralId, Link> links_;
};

}  // namespace corvane
