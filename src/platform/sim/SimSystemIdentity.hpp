#pragma once

#include "platform/SystemIdentity.hpp"

namespace corvane {

// A fixed, scriptable machine identity.
class SimSystemIdentity final : public SystemIdentity {
public:
    HardwareUUID uuid{HardwareUUID::State::present, "5A1B2C3D-0000-4000-8000-00000000C0DE"};
    std::string version = "Debian GNU/Linux 12 (bookworm)";

    HardwareUUID hardwareUUID() const override { return uuid; }
    std::string osVersion() const override { return version; }
};

}  // namespace corvane
