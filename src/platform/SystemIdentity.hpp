#pragma once

#include <string>

namespace corvane {

// What identifies this machine and its system to the service.
class SystemIdentity {
public:
    struct HardwareUUID {
        enum class State { present, missing, unusable };
        State state = State::missing;
        std::string value;  // upper-case 8-4-4-4-12 text when present
    };

    virtual ~SystemIdentity() = default;
    // A stable identifier of the machine: the firmware's UUID where the
    // system lets us read it, else the installation's machine id.
    virtual HardwareUUID hardwareUUID() const = 0;
    // The operating system's version as people read it ("Debian GNU/Linux 12 (bookworm)").
    virtual std::string osVersion() const = 0;
};

}  // namespace corvane
