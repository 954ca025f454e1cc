#pragma once

#include <optional>

#include "events/ProximityState.hpp"

namespace corvane {

// Exponential moving average of the phone's RSSI with outlier rejection.
// A reading more than `outlierThreshold` dB from the average is dropped,
// unless it is the third such reading in a row: then the signal has really
// moved (the phone went into a pocket, another room) and the average jumps
// to it. Constant time, no allocation: it runs for every advertisement.
class RSSISmoothingFilter {
  public:
    static constexpr double alpha = 0.25;
    static constexpr double outlierThreshold = 20.0;
    static constexpr int outlierConfirmCount = 3;

    // Takes a raw reading in dBm and returns the smoothed value after it.
    double addSample(int rssi);
    void reset();

    // near at or above the unlock threshold, else away at or below the lock
    // threshold, else inBetween. Near is tested first, so thresholds set the
    // wrong way round still give an answer.
    static ProximityState classify(double smoothed, double lockThreshold, double unlockThreshold);

    std::optional<double> smoothedValue() const { return smoothedValue_; }
    int consecutiveOutliers() const { return consecutiveOutliers_; }

  private:
    std::optional<double> smoothedValue_;
    int consecutiveOutliers_ = 0;
};

}  // namespace corvane
