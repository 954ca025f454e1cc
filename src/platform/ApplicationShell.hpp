#pragma once

#include <functional>

namespace corvane {

// The desktop integration of the process itself.
class ApplicationShell {
public:
    // Answers whether a termination request may go ahead.
    using TerminationPolicy = std::function<bool()>;

    virtual ~ApplicationShell() = default;
    // Become a tray (accessory) application: no taskbar entry of its own,
    // and closing the last window never ends the process.
    virtual void becomeAccessory() = 0;
    virtual void setTerminationPolicy(TerminationPolicy policy) = 0;
    // Asks to end the process; it ends only if the policy agrees.
    virtual void requestTermination() = 0;
};

}  // namespace corvane
