#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/sim/SimPhone.hpp"
#include "support/RunLoop.hpp"
#include "support/Signal.hpp"

namespace corvane {

// The owner's simulated phone as the person running the demo moves it: it
// lies on the desk until told to walk away, then walks off and goes out of
// range; told to come back, it walks back to the desk and stays there. Each
// walk plays a signal trace on the phone, one advertisement every half
// second, and names each stretch of the way in the log.
class DemoPhone {
  public:
    enum class Place { atDesk, leaving, away, returning };

    static constexpr Duration advertisingInterval = seconds(0.5);

    DemoPhone(SimPhone& phone, RunLoop& loop) : phone_(phone), loop_(loop) {}
    DemoPhone(const DemoPhone&) = delete;
    DemoPhone& operator=(const DemoPhone&) = delete;

    // Puts the phone on the desk, advertising, whatever it did before.
    void stayAtDesk();
    // Walking away starts from the desk or on the way back; coming back
    // from out of range or on the way out. Anything else changes nothing
    // and answers false.
    bool walkAway();
    bool comeBack();

    Place place() const { return place_; }
    bool canWalkAway() const { return place_ == Place::atDesk || place_ == Place::returning; }
    bool canComeBack() const { return place_ == Place::away || place_ == Place::leaving; }
    // Fires on every change of place, after it.
    Signal<Place> placeChanged;

    // One stretch of a walk: a level held for a while (none: out of range).
    struct Stretch {
        double seconds;
        std::optional<int> level;
        const char* label;
        Place place;
    };

  private:
    void walk(const std::vector<Stretch>& stretches);
    void enter(std::size_t index);

    SimPhone& phone_;
    RunLoop& loop_;
    Place place_ = Place::away;
    std::vector<Stretch> walking_;
    std::uint32_t walks_ = 0;
    Timer nextStretch_;
};

}  // namespace corvane
