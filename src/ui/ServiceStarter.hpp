#pragma once

#include <functional>
#include <string>

namespace corvane {

// Starts the background services once a user is logged in: the
// application's start sequence for the given target type, then this
// computer's registration with the service. Fulfilled by the composition
// root; the view model only asks.
class ServiceStarter {
  public:
    virtual ~ServiceStarter() = default;
    // `registered` hears the registration's success once, on the main loop
    // (false at once when nobody is logged in).
    virtual void startServices(const std::string& targetType,
                               std::function<void(bool registered)> registered) = 0;
};

}  // namespace corvane
