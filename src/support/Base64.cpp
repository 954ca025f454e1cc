/*
 * Converts between bytes and standard base64 text padded with '='. Encoding packs each group of up
 * to three bytes into a 24-bit chunk and takes four 6-bit indices from it. Decoding reverses this
 * and rejects a length that is not a multiple of four, characters outside the alphabet, and
 * misplaced padding.
 */
#include "support/Base64.hpp"

#include <array>

namespace corvane {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The character's index in the alphabet, or -1 for any other character, including '='.
int sextet(char c) {
    const auto pos = kAlphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

}  // namespace

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    // Four characters per started group of three bytes: 5 bytes reserve (7 / 3) * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) chunk |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) chunk |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 characters and the rest are '='. For example, one byte 0x4D gives
            // chunk 0x4D0000, indices 19 and 16, and so "TQ==".
            out.push_back(k <= n ? kAlphabet[(chunk >> (18 - 6 * k)) & 0x3f] : '=');
        }
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> s{};
        std::size_t padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // '=' counts as padding only in the last group and only in the third or fourth place.
            // Anywhere else it reaches sextet and fails.
            if (c == '=' && last && k >= 2) {
                ++padding;
                s[k] = 0;
                continue;
            }
            // After a '=', a data character such as the one in "ab=c" is rejected.
            if (padding > 0) return std::nullopt;  // data after padding
            s[k] = sextet(c);
            if (s[k] < 0) return std::nullopt;
        }
        // Padded places count as zero, and the bytes they would hold are not pushed. Padding 2
        // leaves one byte and padding 1 leaves two.
        const std::uint32_t chunk = (s[0] << 18) | (s[1] << 12) | (s[2] << 6) | s[3];
        out.push_back(static_cast<std::uint8_t>(chunk >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(chunk >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(chunk));
    }
    return out;
}

}  // namespace corvane
