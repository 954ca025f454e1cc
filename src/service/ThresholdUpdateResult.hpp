#pragma once

#include <string>

namespace corvane {

// The outcome of a thresholds upload.
struct ThresholdUpdateResult {
    enum class Kind { conflict, success, failure };

    // With `conflict`: the service's stamp and current values, changed
    // elsewhere after the stamp this computer last saw.
    struct Conflict {
        std::string updatedAt;
        double currentLock = 0;
        double currentUnlock = 0;
        friend bool operator==(const Conflict&, const Conflict&) = default;
    };

    Kind kind = Kind::failure;
    Conflict conflict;

    static ThresholdUpdateResult success() { return {Kind::success, {}}; }
    static ThresholdUpdateResult failure() { return {Kind::failure, {}}; }
    static ThresholdUpdateResult makeConflict(std::string updatedAt, double lock, double unlock) {
        return {Kind::conflict, Conflict{std::move(updatedAt), lock, unlock}};
    }
    friend bool operator==(const ThresholdUpdateResult&, const ThresholdUpdateResult&) = default;
};

}  // namespace corvane
