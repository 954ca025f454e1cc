#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/BluetoothTypes.hpp"
#include "platform/sim/RssiScript.hpp"
#include "platform/sim/SimReply.hpp"
#include "support/Bytes.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class SimBluetoothCentral;

// The companion phone, simulated: it advertises its own service UUID along a
// scripted RSSI trace and, once connected, exposes the rotating-code
// characteristic in a service of that UUID and notifies the current 8-byte
// code for its shared secret. Tests script its next reply to each operation
// to make it fail in each of the ways a real phone can; an operation with no
// scripted reply left is answered honestly.
class SimPhone {
  public:
    static constexpr std::string_view codeCharacteristicUUID =
        "6e400003-b5a3-f393-e0a9-e50e24dcca9e";

    SimPhone(SimBluetoothCentral& central, RunLoop& loop, Clock& clock, PeripheralId id,
             BluetoothUuid service, std::string sharedSecretHex);
    ~SimPhone();
    SimPhone(const SimPhone&) = delete;
    SimPhone& operator=(const SimPhone&) = delete;

    const PeripheralId& id() const { return id_; }
    const BluetoothUuid& serviceUUID() const { return service_; }
    const BluetoothUuid& codeCharacteristic() const { return characteristic_; }

    // Queues `reply` for a later call of `operation`; calls take the queued
    // replies in order.
    void scriptNext(SimOperation operation, SimReply reply);
    // The reply to one call of `operation`: the next scripted one, else honest.
    SimReply takeReply(SimOperation operation);
    // Whether every scripted reply was taken by a call.
    bool allScriptedRepliesUsed() const;

    // How long the phone takes to answer each step of a connection.
    Duration answerDelay = seconds(0.05);

    // Plays `script` from now on, one advertisement every `interval`.
    // Segments marked radioOff switch the computer's radio off meanwhile.
    void play(RssiScript script, Duration interval);
    void stop();
    bool isPlaying() const { return timer_.isActive(); }
    const RssiScript::Segment* currentSegment() const;

    // One advertisement now, outside any script; whether the radio heard it
    // (its report reaches the central's delegate later, on the loop).
    bool advertise(int rssi);

    // The honest code for the step `offset` steps from now.
    Bytes codeAt(std::int64_t offset) const;

  private:
    void tick();

    SimBluetoothCentral& central_;
    RunLoop& loop_;
    Clock& clock_;
    PeripheralId id_;
    BluetoothUuid service_;
    BluetoothUuid characteristic_;
    Bytes key_;

    std::map<SimOperation, std::deque<SimReply>> scripted_;
    std::optional<RssiScript> script_;
    MonoTime startedAt_{};
    bool radioSwitchedOff_ = false;
    Timer timer_;
};

}  // namespace corvane
