/*
 * Smooths RSSI readings with an exponential average seeded by the first sample, lets a confirmed
 * run of far-off readings replace the average, and maps a smoothed value to a proximity state.
 */
#include "proximity/RSSISmoothingFilter.hpp"

#include <cmath>

namespace corvane {

double RSSISmoothingFilter::addSample(int rssi) {
    const double x = static_cast<double>(rssi);
    if (!smoothedValue_) {
        smoothedValue_ = x;
        return x;
    }
    const double s = *smoothedValue_;
    if (std::fabs(x - s) > outlierThreshold) {
        // With a count of 3, two outliers in a row still return the old average; the third in a
        // row is adopted.
        if (++consecutiveOutliers_ < outlierConfirmCount) return s;
        consecutiveOutliers_ = 0;
        smoothedValue_ = x;
        return x;
    }
    consecutiveOutliers_ = 0;
    // Average -60 and reading -52 give 0.25 * -52 + 0.75 * -60 = -58.
    smoothedValue_ = alpha * x + (1.0 - alpha) * s;
    return *smoothedValue_;
}

void RSSISmoothingFilter::reset() {
    smoothedValue_.reset();
    consecutiveOutliers_ = 0;
}

ProximityState RSSISmoothingFilter::classify(double smoothed, double lockThreshold,
                                             double unlockThreshold) {
    if (smoothed >= unlockThreshold) return ProximityState::near;
    if (smoothed <= lockThreshold) return ProximityState::away;
    return ProximityState::inBetween;
}

}  // namespace corvane
