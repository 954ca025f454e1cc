#pragma once

#include <string_view>
#include <vector>

#include "platform/KeyboardInjector.hpp"

namespace corvane::testing {

// The strokes of typing `utf8`: each character down and up (split at
// UTF-8 lead bytes, so a malformed sequence stays one stroke), then Return
// down and up when asked.
inline std::vector<KeyStroke> typedText(std::string_view utf8, bool thenReturn = true) {
    std::vector<KeyStroke> strokes;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t end = at + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
        const SecretText character(utf8.substr(at, end - at));
        for (const bool down : {true, false}) {
            strokes.push_back({KeyStroke::Key::character, down, character});
        }
        at = end;
    }
    if (thenReturn) {
        for (const bool down : {true, false}) {
            strokes.push_back({KeyStroke::Key::returnKey, down, SecretText()});
        }
    }
    return strokes;
}

}  // namespace corvane::testing
