/*
 * Walks the bytes once, decoding each multi-byte sequence to its code point and rejecting bad lead
 * bytes, truncated or malformed continuations, overlong forms, surrogates and values past
 * U+10FFFF.
 */
#include "api/Utf8.hpp"

namespace corvane::server {

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned codepoint = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, min = 0x80, codepoint = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, codepoint = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, codepoint = c & 0x07;
    } else {
      return false;
    }
    // A lead byte whose sequence would run past the end fails before any continuation byte is
    // read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codepoint = (codepoint << 6) | (next & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, which is below 0x80 for a two-byte
    // sequence, so it fails.
    if (codepoint < min || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace corvane::server
