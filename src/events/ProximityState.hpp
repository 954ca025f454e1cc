#pragma once

#include <optional>
#include <string_view>

#include "support/L10nKey.hpp"

namespace corvane {

// The phone's proximity. The order of the cases is part of the contract.
enum class ProximityState { unknown, near, away, inBetween, lost };

// The localization key under which each state is shown; an absent state is
// shown as unknown.
constexpr L10nKey displayKey(std::optional<ProximityState> state) {
    switch (state.value_or(ProximityState::unknown)) {
        case ProximityState::near:
            return L10nKey("proximity.near");
        case ProximityState::away:
            return L10nKey("proximity.away");
        case ProximityState::inBetween:
            return L10nKey("proximity.in_between");
        case ProximityState::lost:
            return L10nKey("proximity.lost");
        case ProximityState::unknown:
            break;
    }
    return L10nKey("proximity.unknown");
}

// For log lines and test names.
constexpr std::string_view toString(ProximityState state) {
    switch (state) {
        case ProximityState::near:
            return "near";
        case ProximityState::away:
            return "away";
        case ProximityState::inBetween:
            return "inBetween";
        case ProximityState::lost:
            return "lost";
        case ProximityState::unknown:
            break;
    }
    return "unknown";
}

}  // namespace corvane
