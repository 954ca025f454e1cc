/*
 * Draws all randomness through fill, which serialises calls to the injected random source under a
 * mutex. From it come hex tokens, eight-symbol pairing codes and random ids. digest hashes a token
 * with libsodium's unkeyed crypto_generichash into a hex string.
 */
#include "core/Tokens.hpp"

#include <sodium.h>

#include <string_view>
#include <vector>

namespace corvane::server {

std::string Tokens::hex(std::size_t bytes) {
  std::vector<std::uint8_t> raw(bytes);
  fill(raw);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes two lowercase digits, high nibble first, so the result is twice `bytes`
  // long.
  out.reserve(bytes * 2);
  for (auto b : raw) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

std::string Tokens::pairingCode() {
  // 31 symbols: the letters without I, L and O, plus the digits 2 to 9.
  static constexpr std::string_view alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  std::string code;
  // Bytes of 248 and above are drawn again: 256 / 31 * 31 = 248, so each symbol gets exactly 8
  // byte values.
  while (code.size() < 8) {
    std::uint8_t b = 0;
    fill(std::span(&b, 1));
    // Rejection sampling keeps every symbol equally likely.
    if (b < 256 / alphabet.size() * alphabet.size()) code.push_back(alphabet[b % alphabet.size()]);
  }
  return code;
}

std::int64_t Tokens::id() {
  for (;;) {
    std::uint8_t raw[8];
    fill(raw);
    std::uint64_t value = 0;
    // Bytes are assembled big-endian into one 64-bit value before masking.
    for (auto b : raw) value = value << 8 | b;
    // 53 random bits; the 1 in 8192 draws below 2^40 are drawn again, so
    // every id in the range stays equally likely.
    const auto id = static_cast<std::int64_t>(value & (static_cast<std::uint64_t>(kIdLimit) - 1));
    if (id >= kMinId) return id;
  }
}

void Tokens::fill(std::span<std::uint8_t> out) {
  std::lock_guard lock(mutex_);
  random_(out);
}

std::string Tokens::digest(const std::string& token) {
  unsigned char out[crypto_generichash_BYTES];
  // Unkeyed hashing with the default output length; the hex string has 2 *
  // crypto_generichash_BYTES characters.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  char hexOut[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hexOut, sizeof hexOut, out, sizeof out);
  return hexOut;
}

}  // namespace corvane::server
