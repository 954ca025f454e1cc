#pragma once

#include <optional>

#include "events/ProximityState.hpp"

namespace corvane {

// The colour of the circle behind the lock symbol in the tray: the phone's
// proximity at a glance. Unknown, lost and no state at all look alike.
enum class LockIconColour { green, red, orange, grey };

constexpr LockIconColour lockIconColour(std::optional<ProximityState> state) {
    switch (state.value_or(ProximityState::unknown)) {
        case ProximityState::near:
            return LockIconColour::green;
        case ProximityState::away:
            return LockIconColour::red;
        case ProximityState::inBetween:
            return LockIconColour::orange;
        case ProximityState::lost:
        case ProximityState::unknown:
            break;
    }
    return LockIconColour::grey;
}

}  // namespace corvane
