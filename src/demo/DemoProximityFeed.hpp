#pragma once

#include <optional>

#include "app/NotificationCenter.hpp"
#include "platform/sim/RssiScript.hpp"
#include "proximity/RSSISmoothingFilter.hpp"
#include "support/Clock.hpp"
#include "support/RunLoop.hpp"

namespace corvane {

// Plays an RSSI script through the smoothing filter and the classification
// and announces readings and state changes, as the Bluetooth service will
// once the simulated phone is scanned for real.
class DemoProximityFeed {
public:
    static constexpr double kLockThreshold = -75.0;
    static constexpr double kUnlockThreshold = -60.0;

    DemoProximityFeed(RunLoop& loop, Clock& clock, NotificationCenter& center, RssiScript script,
                      Duration advertisingInterval);

    void start();
    Duration length() const { return script_.totalLength(); }

private:
    void tick();

    RunLoop& loop_;
    Clock& clock_;
    NotificationCenter& center_;
    RssiScript script_;
    Duration interval_;
    MonoTime startedAt_{};
    RSSISmoothingFilter filter_;
    std::optional<ProximityState> state_;
    Timer timer_;
};

}  // namespace corvane
