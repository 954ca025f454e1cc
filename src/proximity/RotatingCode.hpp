#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/Bytes.hpp"
#include "support/Time.hpp"

namespace corvane {

// The phone's proof of holding the shared secret: the first 8 bytes of
// HMAC-SHA256 over the current 30-second time step (8 bytes, big-endian),
// keyed with the secret. A code is accepted for the step it was made in and
// the steps either side, so the two clocks may differ by about 30 seconds.
class RotatingCode {
public:
    static constexpr std::int64_t stepSeconds = 30;
    static constexpr std::size_t codeLength = 8;
    static constexpr std::array<std::int64_t, 3> acceptedOffsets = {0, -1, 1};

    using Digest = std::array<std::uint8_t, 32>;
    using Code = std::array<std::uint8_t, codeLength>;

    // Two hexadecimal digits per byte, either case, no separators. An odd
    // length or a pair that is not hexadecimal gives none.
    static std::optional<Bytes> decodeSecret(std::string_view hex);

    // Whole seconds since 1970 (fraction cut off), divided by 30.
    static std::int64_t timeStep(WallTime now);

    static Digest hmacSha256(const Bytes& key, const std::uint8_t* message, std::size_t length);
    static Code codeFor(const Bytes& key, std::int64_t step);

    // True when `value` is exactly the code of the current, the previous or
    // the next step. The comparison takes the same time wherever the first
    // differing byte is, so a caller cannot learn the code byte by byte.
    static bool matches(const Bytes& value, std::string_view secretHex, WallTime now);
};

}  // namespace corvane
