#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A Wi-Fi network's name as text. On the air a name is up to 32 raw bytes
// with no encoding of its own.
//
// A name that is valid UTF-8 is kept byte for byte, because trusted names
// are compared exactly. Any other name is read as ISO 8859-1, one character
// per byte: that is what older access points with accented names send, it
// reads the way network menus usually show it, and it never fails. Such a
// name can read the same as a UTF-8 one; that costs nothing, since a name
// proves nothing about a network anyway. An empty name (a hidden network not
// yet named) is none.
std::optional<std::string> ssidText(const std::vector<std::uint8_t>& bytes);

}  // namespace corvane
