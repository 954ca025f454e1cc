#pragma once

#include <cstdint>

#include "support/Json.hpp"

namespace corvane {

// Carries out the owner's remote requests (lock, capture, unlock,
// supervision) whose stamps arrive in each configuration reply. Called once
// per reply, after the flags are updated and before the phone and thresholds
// are cached, with the reply's "config" object and the device id the poll
// was made for. Main thread.
class RemoteRequestHandler {
public:
    virtual ~RemoteRequestHandler() = default;
    virtual void handleRequestStamps(const json::Value& config, std::int64_t macDeviceId) = 0;
};

}  // namespace corvane
