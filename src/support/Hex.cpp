/*
 * Encodes bytes as two hex digits each, in the chosen letter case, and decodes such text in either
 * case back to bytes, all or nothing.
 */
#include "support/Hex.hpp"

namespace corvane {

std::string hexEncode(const Bytes& bytes, HexCase letterCase) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) appendHexByte(text, byte, letterCase);
    return text;
}

std::optional<Bytes> hexDecode(std::string_view hex) {
    // An odd length cannot split into pairs and gives none, as does any pair with a non-hex digit,
    // such as "4g".
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "4F" gives 4 << 4 | 15 = 0x4F.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace corvane
