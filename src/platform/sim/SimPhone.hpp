#pragma once

#include <optional>
#include <string>

#include "platform/BluetoothTypes.hpp"
#include "platform/sim/RssiScript.hpp"
#include "support/Bytes.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

class SimBluetoothCentral;

// The companion phone, simulated: it advertises its own service UUID along a
// scripted RSSI trace and, once connected, exposes the rotating-code
// characteristic in a service of that UUID and notifies the current 8-byte
// code for its shared secret. `behaviour` makes it fail in each of the ways
// a real phone can.
class SimPhone {
public:
    static constexpr std::string_view codeCharacteristicUUID = "6e400003-b5a3-f393-e0a9-e50e24dcca9e";

    enum class Behaviour {
        honest,               // answers with the right code
        refusesConnection,    // the connection attempt fails
        noService,            // no GATT service at all
        noCharacteristic,     // the service lacks the code characteristic
        refusesSubscription,  // switching notifications on fails
        disconnectsMidway,    // drops the link instead of answering
        neverAnswers,         // accepts the subscription and stays silent
        sendsEmptyValue,      // notifies a value of no bytes
        wrongCode,            // a code made with another secret
        sendsSixteenBytes,    // the right code followed by 8 more bytes
        clockOneStepAhead,    // code of the next 30-second step
        clockTwoStepsAhead,   // code two steps ahead
    };

    SimPhone(SimBluetoothCentral& central, RunLoop& loop, Clock& clock, PeripheralId id,
             BluetoothUuid service, std::string sharedSecretHex);
    ~SimPhone();
    SimPhone(const SimPhone&) = delete;
    SimPhone& operator=(const SimPhone&) = delete;

    const PeripheralId& id() const { return id_; }
    const BluetoothUuid& serviceUUID() const { return service_; }
    const BluetoothUuid& codeCharacteristic() const { return characteristic_; }

    Behaviour behaviour = Behaviour::honest;
    // How long the phone takes to answer each step of a connection.
    Duration answerDelay = seconds(0.05);

    // Plays `script` from now on, one advertisement every `interval`.
    // Segments marked radioOff switch the computer's radio off meanwhile.
    void play(RssiScript script, Duration interval);
    void stop();
    bool isPlaying() const { return timer_.isActive(); }
    const RssiScript::Segment* currentSegment() const;

    // One advertisement now, outside any script.
    bool advertise(int rssi);

    // The value the phone sends once subscribed, as `behaviour` says.
    std::optional<Bytes> codeValue() const;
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

    std::optional<RssiScript> script_;
    MonoTime startedAt_{};
    bool radioSwitchedOff_ = false;
    Timer timer_;
};

}  // namespace corvane
