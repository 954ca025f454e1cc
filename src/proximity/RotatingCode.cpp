#include "proximity/RotatingCode.hpp"

#include "support/Hex.hpp"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace corvane {

std::optional<Bytes> RotatingCode::decodeSecret(std::string_view hex) {
    return hexDecode(hex);
}

std::int64_t RotatingCode::timeStep(WallTime now) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    return static_cast<std::int64_t>(whole.count()) / stepSeconds;
}

RotatingCode::Digest RotatingCode::hmacSha256(const Bytes& key, const std::uint8_t* message,
                                              std::size_t length) {
    Digest digest{};
    unsigned int written = 0;
    // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
    static const std::uint8_t kNoKey = 0;
    HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()), message,
         length, digest.data(), &written);
    return digest;
}

RotatingCode::Code RotatingCode::codeFor(const Bytes& key, std::int64_t step) {
    std::array<std::uint8_t, 8> message{};
    const auto bits = static_cast<std::uint64_t>(step);
    for (std::size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<std::uint8_t>(bits >> (8 * (message.size() - 1 - i)));
    }
    const Digest digest = hmacSha256(key, message.data(), message.size());
    Code code{};
    std::copy_n(digest.begin(), code.size(), code.begin());
    return code;
}

bool RotatingCode::matches(const Bytes& value, std::string_view secretHex, WallTime now) {
    const auto key = decodeSecret(secretHex);
    if (!key || value.size() != codeLength) return false;
    const std::int64_t step = timeStep(now);
    bool matched = false;
    // Every offset is tried even after a match, so the time taken does not
    // tell which step the phone's clock is in.
    for (std::int64_t offset : acceptedOffsets) {
        const Code expected = codeFor(*key, step + offset);
        matched |= CRYPTO_memcmp(expected.data(), value.data(), codeLength) == 0;
    }
    return matched;
}

}  // namespace corvane
