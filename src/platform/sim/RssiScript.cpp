#include "platform/sim/RssiScript.hpp"

#include <algorithm>

namespace corvane {

RssiScript& RssiScript::hold(double secondsLong, int level, int noise, std::string label) {
    segments_.push_back(Segment{seconds(secondsLong), level, noise, 0, -30, std::move(label)});
    return *this;
}

RssiScript& RssiScript::silence(double secondsLong, std::string label) {
    segments_.push_back(Segment{seconds(secondsLong), std::nullopt, 0, 0, 0, std::move(label)});
    return *this;
}

RssiScript& RssiScript::radioOff(double secondsLong, std::string label) {
    segments_.push_back(
        Segment{seconds(secondsLong), std::nullopt, 0, 0, 0, std::move(label), /*radioOff=*/true});
    return *this;
}

RssiScript& RssiScript::withOutliers(int every, int offset) {
    if (!segments_.empty()) {
        segments_.back().outlierEvery = every;
        segments_.back().outlierOffset = offset;
    }
    return *this;
}

RssiScript RssiScript::walkAwayAndBack(std::uint32_t seed) {
    RssiScript script(seed);
    script.hold(10, -52, 3, "en el escritorio").withOutliers(9, -30);
    script.hold(4, -64, 3, "alejándose");
    script.hold(6, -72, 3, "en la puerta");
    script.hold(8, -84, 4, "fuera de la habitación").withOutliers(7, 28);
    script.silence(40, "fuera de alcance");
    script.hold(5, -80, 4, "volviendo");
    script.hold(5, -66, 3, "en la puerta");
    script.hold(10, -50, 3, "de vuelta en el escritorio");
    return script;
}

RssiScript RssiScript::stepAwayAndBack(std::uint32_t seed) {
    RssiScript script(seed);
    script.hold(6, -52, 3, "en el escritorio");
    script.hold(3, -70, 3, "saliendo de la habitación");
    script.hold(2, -86, 3, "en el pasillo");
    script.hold(6, -50, 3, "de vuelta en el escritorio");
    return script;
}

Duration RssiScript::totalLength() const {
    Duration total{};
    for (const auto& s : segments_) total += s.length;
    return total;
}

const RssiScript::Segment* RssiScript::segmentAt(Duration elapsed) const {
    if (elapsed < Duration::zero()) return nullptr;
    for (const auto& s : segments_) {
        if (elapsed < s.length) return &s;
        elapsed -= s.length;
    }
    return nullptr;
}

std::optional<int> RssiScript::readingAt(Duration elapsed) {
    const Segment* s = segmentAt(elapsed);
    if (s == nullptr || !s->level) return std::nullopt;
    ++readings_;
    int value = *s->level;
    if (s->noise > 0) {
        std::uniform_int_distribution<int> spread(-s->noise, s->noise);
        value += spread(random_);
    }
    if (s->outlierEvery > 0 && readings_ % static_cast<std::uint64_t>(s->outlierEvery) == 0) {
        value += s->outlierOffset;
    }
    // Real radios never report above 0 dBm or below about -127.
    return std::clamp(value, -127, -1);
}

}  // namespace corvane
