#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/Hex.hpp"

namespace corvane {

// A Bluetooth UUID as the radio sees it: always 128 bits inside, with the
// width it was written in kept for rendering. The 16- and 32-bit forms are
// shorthand for the Bluetooth base UUID 0000xxxx-0000-1000-8000-00805F9B34FB,
// so "180D" and its 128-bit spelling are the same UUID.
class BluetoothUuid {
public:
    using Bytes128 = std::array<std::uint8_t, 16>;

    // Accepts "180D", "0000180D" and "6E400001-B5A3-F393-E0A9-E50E24DCCA9E"
    // in either case; anything else (other lengths, misplaced hyphens,
    // non-hexadecimal digits, surrounding blanks) gives none.
    static std::optional<BluetoothUuid> parse(std::string_view text) {
        if (text.size() == 4 || text.size() == 8) {
            std::uint32_t shortValue = 0;
            for (char c : text) {
                const int digit = hexDigitValue(c);
                if (digit < 0) return std::nullopt;
                shortValue = (shortValue << 4) | static_cast<std::uint32_t>(digit);
            }
            BluetoothUuid uuid;
            uuid.bytes_ = kBase;
            uuid.bytes_[0] = static_cast<std::uint8_t>(shortValue >> 24);
            uuid.bytes_[1] = static_cast<std::uint8_t>(shortValue >> 16);
            uuid.bytes_[2] = static_cast<std::uint8_t>(shortValue >> 8);
            uuid.bytes_[3] = static_cast<std::uint8_t>(shortValue);
            uuid.width_ = static_cast<std::uint8_t>(text.size() / 2);
            return uuid;
        }
        if (text.size() != 36) return std::nullopt;
        BluetoothUuid uuid;
        std::size_t byte = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (text[i] != '-') return std::nullopt;
                ++i;
                continue;
            }
            const int high = hexDigitValue(text[i]);
            const int low = hexDigitValue(text[i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            uuid.bytes_[byte++] = static_cast<std::uint8_t>(high << 4 | low);
            i += 2;
        }
        uuid.width_ = 16;
        return uuid;
    }

    // The platform's rendering: upper-case hexadecimal, with hyphens for a
    // 128-bit UUID; a UUID written in a short form renders in that form.
    std::string toString() const {
        if (width_ == 16) return fullString();
        std::string text;
        for (std::size_t i = 4 - width_; i < 4; ++i) appendHexByte(text, bytes_[i], HexCase::upper);
        return text;
    }

    // Always the 36-character form, whatever the UUID was written in.
    std::string fullString() const {
        std::string text;
        text.reserve(36);
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
            appendHexByte(text, bytes_[i], HexCase::upper);
        }
        return text;
    }

    const Bytes128& bytes() const { return bytes_; }

    friend bool operator==(const BluetoothUuid& a, const BluetoothUuid& b) {
        return a.bytes_ == b.bytes_;
    }

private:
    static constexpr Bytes128 kBase = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

    Bytes128 bytes_{};
    std::uint8_t width_ = 16;  // bytes as written: 2, 4 or 16
};

}  // namespace corvane
