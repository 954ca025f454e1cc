#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/KeyboardInjector.hpp"

namespace corvane {

// The key events that enter a password on a lock screen: for each Unicode
// scalar of the UTF-8 text, in order, a key-down and a key-up carrying that
// scalar, then Return down and up. A scalar beyond U+FFFF is one stroke like
// any other; how it reaches the screen is the keyboard backend's business.
//
// None when the text is not valid UTF-8 (a stray byte, a cut sequence, an
// overlong form, a surrogate): half a password must never be typed.
std::optional<std::vector<KeyStroke>> passwordKeyStrokes(std::string_view utf8);

}  // namespace corvane
