#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/Time.hpp"

namespace corvane {

// A scripted signal for a simulated phone: a list of segments, each holding
// a level (or silence) for a while, with seeded noise and occasional
// outliers, so that every run of a test or of the demo sees the same trace.
class RssiScript {
public:
    struct Segment {
        Duration length;
        std::optional<int> level;  // dBm; none: the phone is silent (out of range)
        int noise = 0;             // readings spread uniformly within ±noise dB
        int outlierEvery = 0;      // every n-th reading is off by `outlierOffset`; 0: never
        int outlierOffset = -30;
        std::string label;         // what the phone is doing, for log lines
        bool radioOff = false;     // the computer's Bluetooth is switched off meanwhile
    };

    explicit RssiScript(std::uint32_t seed = 7) : random_(seed) {}

    RssiScript& hold(double secondsLong, int level, int noise = 3, std::string label = {});
    RssiScript& silence(double secondsLong, std::string label = {});
    // The computer's radio is off: nothing is heard, whatever the phone does.
    RssiScript& radioOff(double secondsLong, std::string label = {});
    RssiScript& withOutliers(int every, int offset);  // applies to the last segment

    // Walks away from the desk and comes back: near, walking off, gone,
    // walking back, near again.
    static RssiScript walkAwayAndBack(std::uint32_t seed = 7);
    // Steps out of the room for a moment and comes straight back.
    static RssiScript stepAwayAndBack(std::uint32_t seed = 11);

    // The segment active `elapsed` after the start; none past the end.
    const Segment* segmentAt(Duration elapsed) const;
    // One reading at `elapsed`: none when silent or past the end.
    std::optional<int> readingAt(Duration elapsed);
    Duration totalLength() const;
    const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
    std::minstd_rand random_;
    std::uint64_t readings_ = 0;
};

}  // namespace corvane
