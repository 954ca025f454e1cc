#pragma once

#include <optional>
#include <string_view>

namespace corvane {

// The one Unicode scalar a keystroke's text (UTF-8) carries, when it is
// something a keyboard can type: none for text that is empty, holds more
// than one scalar, is not well-formed UTF-8, or is a control character (a
// tab or a newline in a password would move the focus or submit early).
std::optional<char32_t> typableCharacter(std::string_view utf8);

}  // namespace corvane
