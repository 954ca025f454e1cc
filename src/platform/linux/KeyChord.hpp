#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

// The keys that produce one character: the modifier keys to hold, in the
// order they go down, and the key itself, as codes of the backend that
// presses them.
struct KeyChord {
    std::uint16_t key = 0;
    std::vector<std::uint16_t> modifiers;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

}  // namespace corvane
