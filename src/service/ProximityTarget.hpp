#pragma once

#include <optional>
#include <string>

namespace corvane {

// What the configuration sync drives in the Bluetooth central: the phone to
// follow, its thresholds and the secret of its rotating code. Main thread.
class ProximityTarget {
public:
    virtual ~ProximityTarget() = default;
    // Replaces the secret; none clears it.
    virtual void setSharedSecret(std::optional<std::string> secretHex) = 0;
    virtual void configureTarget(std::optional<std::string> peripheralUUID, double lockThreshold,
                                 double unlockThreshold) = 0;
    // A local threshold change: takes effect with the next reading.
    virtual void setThresholds(double lockThreshold, double unlockThreshold) = 0;
    virtual void stopScanning() = 0;
    // Scans again for the phone it follows, if any, after stopScanning.
    virtual void resumeScanning() = 0;
};

}  // namespace corvane
