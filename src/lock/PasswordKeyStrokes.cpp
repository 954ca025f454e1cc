#include "lock/PasswordKeyStrokes.hpp"

#include <cstddef>

namespace corvane {

namespace {

struct Lead {
    std::size_t length;
    // The range of the first continuation byte, which rules out overlong
    // forms, surrogates and scalars beyond U+10FFFF.
    unsigned char low;
    unsigned char high;
};

std::optional<Lead> leadOf(unsigned char byte) {
    if (byte < 0x80) return Lead{1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return Lead{2, 0x80, 0xBF};
    if (byte == 0xE0) return Lead{3, 0xA0, 0xBF};
    if (byte == 0xED) return Lead{3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return Lead{3, 0x80, 0xBF};
    if (byte == 0xF0) return Lead{4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return Lead{4, 0x80, 0xBF};
    if (byte == 0xF4) return Lead{4, 0x80, 0x8F};
    return std::nullopt;
}

// The length of the scalar that starts at `at`, or none when it is not one.
std::optional<std::size_t> scalarLength(std::string_view text, std::size_t at) {
    const auto lead = leadOf(static_cast<unsigned char>(text[at]));
    if (!lead || text.size() - at < lead->length) return std::nullopt;
    for (std::size_t i = 1; i < lead->length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        const unsigned char low = i == 1 ? lead->low : 0x80;
        const unsigned char high = i == 1 ? lead->high : 0xBF;
        if (byte < low || byte > high) return std::nullopt;
    }
    return lead->length;
}

}  // namespace

std::optional<std::vector<KeyStroke>> passwordKeyStrokes(std::string_view utf8) {
    std::vector<KeyStroke> strokes;
    strokes.reserve(2 * utf8.size() + 2);
    for (std::size_t at = 0; at < utf8.size();) {
        const auto length = scalarLength(utf8, at);
        if (!length) return std::nullopt;
        const std::string_view scalar = utf8.substr(at, *length);
        strokes.push_back({KeyStroke::Key::character, true, SecretText(scalar)});
        strokes.push_back({KeyStroke::Key::character, false, SecretText(scalar)});
        at += *length;
    }
    strokes.push_back({KeyStroke::Key::returnKey, true, {}});
    strokes.push_back({KeyStroke::Key::returnKey, false, {}});
    return strokes;
}

}  // namespace corvane
