#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/Bytes.hpp"

namespace corvane {

enum class HexCase { lower, upper };

// The value of one hexadecimal digit in either case, or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The digit for a value of 0 to 15.
constexpr char hexDigit(unsigned value, HexCase letterCase) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    return (letterCase == HexCase::lower ? lower : upper)[value & 0x0f];
}

// Appends two digits, high nibble first.
inline void appendHexByte(std::string& text, std::uint8_t byte, HexCase letterCase) {
    text.push_back(hexDigit(byte >> 4, letterCase));
    text.push_back(hexDigit(byte, letterCase));
}

// Two digits per byte, no separators.
std::string hexEncode(const Bytes& bytes, HexCase letterCase);
// The inverse, in either case. An odd length or a pair that is not
// hexadecimal gives none.
std::optional<Bytes> hexDecode(std::string_view hex);

}  // namespace corvane
