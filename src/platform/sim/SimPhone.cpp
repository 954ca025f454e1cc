#include "platform/sim/SimPhone.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "platform/sim/SimBluetoothCentral.hpp"
#include "support/Hex.hpp"

namespace corvane {

SimPhone::SimPhone(SimBluetoothCentral& central, RunLoop& loop, Clock& clock, PeripheralId id,
                   BluetoothUuid service, std::string sharedSecretHex)
    : central_(central),
      loop_(loop),
      clock_(clock),
      id_(std::move(id)),
      service_(service),
      characteristic_(*BluetoothUuid::parse(codeCharacteristicUUID)),
      key_(hexDecode(sharedSecretHex).value_or(Bytes{})) {
    central_.addPhone(*this);
}

SimPhone::~SimPhone() {
    central_.removePhone(*this);
}

void SimPhone::play(RssiScript script, Duration interval) {
    script_ = std::move(script);
    startedAt_ = clock_.now();
    timer_ = loop_.scheduleRepeating(interval, [this] { tick(); });
}

void SimPhone::stop() {
    timer_.cancel();
}

const RssiScript::Segment* SimPhone::currentSegment() const {
    return script_ ? script_->segmentAt(clock_.now() - startedAt_) : nullptr;
}

void SimPhone::tick() {
    const Duration elapsed = clock_.now() - startedAt_;
    const RssiScript::Segment* segment = script_->segmentAt(elapsed);
    const bool radioOff = segment != nullptr && segment->radioOff;
    if (radioOff != radioSwitchedOff_) {
        radioSwitchedOff_ = radioOff;
        central_.setRadioState(radioOff ? BluetoothRadioState::poweredOff
                                        : BluetoothRadioState::poweredOn);
    }
    if (segment == nullptr) {
        timer_.cancel();
        return;
    }
    if (const auto rssi = script_->readingAt(elapsed)) advertise(*rssi);
}

bool SimPhone::advertise(int rssi) {
    return central_.advertise(id_, service_, rssi);
}

Bytes SimPhone::codeAt(std::int64_t offset) const {
    const auto wholeSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(clock_.wallNow().time_since_epoch())
            .count();
    const auto step = static_cast<std::uint64_t>(wholeSeconds / 30 + offset);
    std::uint8_t message[8];
    for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(step >> (56 - 8 * i));
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    static const std::uint8_t kNoKey = 0;
    HMAC(EVP_sha256(), key_.empty() ? &kNoKey : key_.data(), static_cast<int>(key_.size()), message,
         sizeof message, digest, &length);
    return Bytes(digest, digest + 8);
}

void SimPhone::scriptNext(SimOperation operation, SimReply reply) {
    scripted_[operation].push_back(std::move(reply));
}

SimReply SimPhone::takeReply(SimOperation operation) {
    auto& queue = scripted_[operation];
    if (queue.empty()) return SimReply::honest();
    SimReply reply = std::move(queue.front());
    queue.pop_front();
    return reply;
}

bool SimPhone::allScriptedRepliesUsed() const {
    return std::all_of(scripted_.begin(), scripted_.end(),
                       [](const auto& entry) { return entry.second.empty(); });
}

}  // namespace corvane
