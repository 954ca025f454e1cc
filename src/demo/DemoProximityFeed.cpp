/*
 * Replays an RSSI script on a repeating run-loop timer. start stamps the start time. Each tick
 * reads the script at the elapsed time, smooths the raw value and posts it. It posts a proximity
 * change only when the classified state differs from the last one.
 */
#include "demo/DemoProximityFeed.hpp"

#include "app/NotificationNames.hpp"

namespace corvane {

DemoProximityFeed::DemoProximityFeed(RunLoop& loop, Clock& clock, NotificationCenter& center,
                                     RssiScript script, Duration advertisingInterval)
    : loop_(loop),
      clock_(clock),
      center_(center),
      script_(std::move(script)),
      interval_(advertisingInterval) {}

void DemoProximityFeed::start() {
    startedAt_ = clock_.now();
    timer_ = loop_.scheduleRepeating(interval_, [this] { tick(); });
}

void DemoProximityFeed::tick() {
    const Duration elapsed = clock_.now() - startedAt_;
    // Once the elapsed time reaches the script's length, the timer is cancelled and nothing more
    // is posted.
    if (elapsed >= script_.totalLength()) {
        timer_.cancel();
        return;
    }
    const auto raw = script_.readingAt(elapsed);
    // A silent stretch yields no reading: nothing is posted and the filter is not fed.
    if (!raw) return;
    const double smoothed = filter_.addSample(*raw);
    NotificationPayload reading;
    reading.set(payload::rssi, smoothed).set(payload::rawRssi, static_cast<double>(*raw));
    center_.post(notification::rssiUpdated, this, reading);

    const ProximityState state =
        RSSISmoothingFilter::classify(smoothed, kLockThreshold, kUnlockThreshold);
    // state_ starts empty, so the first reading always announces a state.
    if (state_ == state) return;
    state_ = state;
    NotificationPayload change;
    change.set(payload::state, state).set(payload::rssi, smoothed);
    center_.post(notification::proximityChanged, this, change);
}

}  // namespace corvane
