/*
 * Builds the production clock and randomness callables: one lambda returning system_clock::now and
 * one filling the span with libsodium's randombytes_buf.
 */
#include "core/Environment.hpp"

#include <sodium.h>

namespace corvane::server {

WallClock systemWallClock() {
  return [] { return std::chrono::system_clock::now(); };
}

RandomSource systemRandomSource() {
  return [](std::span<std::uint8_t> out) { randombytes_buf(out.data(), out.size()); };
}

}  // namespace corvane::server
