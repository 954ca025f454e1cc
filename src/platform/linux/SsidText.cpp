#include "platform/linux/SsidText.hpp"

#include <cstddef>

namespace corvane {

namespace {

// The length of the well-formed UTF-8 sequence starting at `at`, or 0.
// Overlong forms, surrogates and code points past U+10FFFF are not
// well-formed.
std::size_t sequenceLength(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;  // the bounds of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (bytes[at + 1] < low || bytes[at + 1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF) return 0;
    }
    return length;
}

bool isUtf8(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string fromLatin1(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> ssidText(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return std::nullopt;
    if (isUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
    return fromLatin1(bytes);
}

}  // namespace corvane
