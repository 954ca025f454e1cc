#pragma once

#include <optional>
#include <string>

#include "support/Bytes.hpp"

namespace corvane {

// The central operations a simulated phone answers, each with its own queue
// of scripted replies.
enum class SimOperation { connect, discoverServices, discoverCharacteristics, subscribe, sendCode };

// One answer of a simulated phone to one call. What each kind means for an
// operation: `answer` is what an honest phone does; `fail` reports `error`;
// `empty` finds nothing (no service, no characteristic, a value of no bytes);
// `silence` never answers; `dropLink` ends the connection with `error`
// instead of answering; `value` notifies `bytes` in place of the code.
struct SimReply {
    enum class Kind { answer, fail, empty, silence, dropLink, value };

    Kind kind = Kind::answer;
    std::string error;
    Bytes bytes;

    static SimReply honest() { return {}; }
    static SimReply failing(std::string error) { return {Kind::fail, std::move(error), {}}; }
    static SimReply nothing() { return {Kind::empty, {}, {}}; }
    static SimReply silent() { return {Kind::silence, {}, {}}; }
    static SimReply droppingLink(std::string error) {
        return {Kind::dropLink, std::move(error), {}};
    }
    static SimReply sending(Bytes bytes) { return {Kind::value, {}, std::move(bytes)}; }
};

}  // namespace corvane
