#pragma once

#include <functional>
#include <string_view>

#include "service/ConfigurationConsumer.hpp"
#include "service/ThresholdUpdateResult.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class CloseProtectionGate;
class DeviceRecord;
class Localization;
class Preferences;
class Prompts;
class ProximityTarget;
class RunLoop;
class ServiceClient;

// Uploads thresholds set on this computer. The service refuses an upload
// made without knowledge of a newer change on the phone (the stamp of the
// last configuration seen here travels with it); the user then keeps the
// service's values or overwrites them. Main thread only.
class ThresholdsClient final : public ConfigurationConsumer {
  public:
    static constexpr std::string_view updatedAtKey = "corvane.thresholdsUpdatedAt";
    // Owned by the threshold settings; read here for the upload's gate.
    static constexpr std::string_view requirePasswordKey = "corvane.thresholds.requirePassword";

    struct Collaborators {
        ServiceClient& client;
        Preferences& defaults;
        const DeviceRecord& record;
        RunLoop& loop;
        Prompts& prompts;
        const Localization& localization;
        CloseProtectionGate& closeProtection;
        ProximityTarget& target;
    };

    explicit ThresholdsClient(Collaborators collaborators) : c_(collaborators) {}

    // `gated` hears false when the change was abandoned at the password
    // gate (no password set, cancelled, wrong); the completion then never
    // runs. Otherwise the thresholds are set, `gated` hears true and the
    // completion runs once with the final outcome: after a conflict, with
    // the conflict when the user keeps the service's values, or with the
    // forced upload's result when they overwrite.
    void upload(double lock, double unlock, bool force,
                std::function<void(ThresholdUpdateResult)> completion = {},
                std::function<void(bool wentAhead)> gated = {});

    // Keeps the stamp a later upload is checked against.
    void configurationArrived(const DeviceConfiguration& config, std::int64_t macDeviceId) override;

  private:
    void apply(double lock, double unlock, bool force,
               std::function<void(ThresholdUpdateResult)> completion,
               const std::function<void(bool)>& gated);
    void post(double lock, double unlock, bool force,
              std::function<void(ThresholdUpdateResult)> completion);
    void resolveConflict(const ThresholdUpdateResult& result, double lock, double unlock,
                         std::function<void(ThresholdUpdateResult)> completion);

    Collaborators c_;
    WeakGuard guard_;
};

}  // namespace corvane
