#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/ConfigurationConsumer.hpp"

namespace corvane {

class Preferences;
class RemoteRequestTarget;

// Recognises the owner's remote requests in each configuration reply. The
// service records a request as a new stamp of its kind; a stamp that is
// present, not empty and not the last one handled is remembered first and
// only then carried out, so a request runs at most once, even when carrying
// it out fails or the application ends halfway. The stamps outlive restarts
// and logouts.
//
// It runs after the flags (a request sees the account's current flags) and
// before the phone is cached. Main thread only.
class RemoteRequestHandler final : public ConfigurationConsumer {
  public:
    static constexpr std::string_view lastHandledLockKey = "corvane.lastHandledLockRequest";
    static constexpr std::string_view lastHandledCaptureKey = "corvane.lastHandledCaptureRequest";
    static constexpr std::string_view lastHandledUnlockKey = "corvane.lastHandledUnlockRequest";
    static constexpr std::string_view lastHandledSupervisionKey =
        "corvane.lastHandledSupervisionRequest";

    RemoteRequestHandler(Preferences& defaults, RemoteRequestTarget& target)
        : defaults_(defaults), target_(target) {}

    void configurationArrived(const DeviceConfiguration& config, std::int64_t macDeviceId) override;

  private:
    // True when `stamp` is a request not handled yet; it is then already
    // stored under `key`.
    bool isNewRequest(const std::optional<std::string>& stamp, std::string_view key);

    Preferences& defaults_;
    RemoteRequestTarget& target_;
};

}  // namespace corvane
