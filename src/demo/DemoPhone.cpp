#include "demo/DemoPhone.hpp"

#include <string>

#include "support/Log.hpp"

namespace corvane {

namespace {

using Place = DemoPhone::Place;

// Longer than anyone watches a demo: the last stretch of a walk is where
// the phone stays.
constexpr double kStays = 7 * 24 * 3600.0;
constexpr int kNoise = 3;

// Past the lock threshold within a few seconds, then silent; and back from
// silence to well above the unlock threshold.
const std::vector<DemoPhone::Stretch> kAtDesk = {{kStays, -52, "en el escritorio", Place::atDesk}};
const std::vector<DemoPhone::Stretch> kWalkAway = {
    {2, -64, "alejándose", Place::leaving},
    {2, -72, "en la puerta", Place::leaving},
    {3, -86, "fuera de la habitación", Place::leaving},
    {kStays, std::nullopt, "fuera de alcance", Place::away}};
const std::vector<DemoPhone::Stretch> kComeBack = {
    {2, -80, "volviendo", Place::returning},
    {2, -66, "en la puerta", Place::returning},
    {kStays, -50, "de vuelta en el escritorio", Place::atDesk}};

}  // namespace

void DemoPhone::stayAtDesk() {
    walk(kAtDesk);
}

bool DemoPhone::walkAway() {
    if (!canWalkAway()) return false;
    walk(kWalkAway);
    return true;
}

bool DemoPhone::comeBack() {
    if (!canComeBack()) return false;
    walk(kComeBack);
    return true;
}

void DemoPhone::walk(const std::vector<Stretch>& stretches) {
    // A new seed for each walk: the same noise twice in a row looks staged.
    RssiScript script(7 + walks_++);
    for (const Stretch& s : stretches) {
        if (s.level)
            script.hold(s.seconds, *s.level, kNoise, s.label);
        else
            script.silence(s.seconds, s.label);
    }
    walking_ = stretches;
    phone_.play(std::move(script), advertisingInterval);
    enter(0);
}

void DemoPhone::enter(std::size_t index) {
    const Stretch& stretch = walking_[index];
    logLine(std::string("Demo: el teléfono está ") + stretch.label);
    if (index + 1 < walking_.size())
        nextStretch_ =
            loop_.schedule(seconds(stretch.seconds), [this, index] { enter(index + 1); });
    else
        nextStretch_.cancel();
    if (stretch.place == place_) return;
    place_ = stretch.place;
    placeChanged.emit(place_);
}

}  // namespace corvane
