/*
 * Forwards each configuration-sync call to the matching MacDeviceConfigService method and holds
 * that service by reference, so the service must outlive this object.
 */
#pragma once

#include "app/ConfigurationSync.hpp"
#include "service/MacDeviceConfigService.hpp"

namespace corvane {

// The device-record coordinator as the start sequence and the launch see it.
class MacDeviceConfigSync final : public ConfigurationSync {
  public:
    explicit MacDeviceConfigSync(MacDeviceConfigService& service) : service_(service) {}

    void registerDevice(const std::string& targetType, const std::string& deviceName,
                        const std::string& appVersion,
                        std::function<void(bool success)> completion) override {
        // Registration maps to registerMac, and the completion passes through unchanged, so its
        // success flag is the service's own.
        service_.registerMac(targetType, deviceName, appVersion, std::move(completion));
    }
    void fetchConfig() override { service_.fetchConfig(); }
    void sendPendingPushToken() override { service_.sendPendingPushToken(); }

  private:
    MacDeviceConfigService& service_;
};

}  // namespace corvane
