#pragma once

#include "app/AppLifecycleController.hpp"
#include "ui/ServiceStarter.hpp"

namespace corvane {

// The view model's way to start the services: the lifecycle controller's
// start sequence, then the registration whose result it reports.
class LifecycleServiceStarter final : public ServiceStarter {
  public:
    explicit LifecycleServiceStarter(AppLifecycleController& lifecycle) : lifecycle_(lifecycle) {}

    void startServices(const std::string& targetType,
                       std::function<void(bool registered)> registered) override {
        lifecycle_.start(targetType, std::move(registered));
    }

  private:
    AppLifecycleController& lifecycle_;
};

}  // namespace corvane
