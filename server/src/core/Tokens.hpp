#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "core/Environment.hpp"

namespace corvane::server {

// Random tokens, secrets and pairing codes drawn from the injected source,
// and the one-way digest under which session tokens are stored (a database
// leak must not hand out working tokens). Safe to use from many threads: the
// random source is called under a lock.
class Tokens {
 public:
  explicit Tokens(RandomSource random) : random_(std::move(random)) {}

  // `bytes` random bytes as lower-case hex (session tokens, shared secrets).
  std::string hex(std::size_t bytes);
  // An 8-character pairing code from an alphabet without look-alikes
  // (no 0/O, 1/I/L), easy to read aloud and type.
  std::string pairingCode();

  // A record id in [2^40, 2^53): big enough that nobody guesses one, small
  // enough to survive a trip through a JSON double. User, desktop and phone
  // ids are the only credential some desktop requests carry.
  std::int64_t id();
  static constexpr std::int64_t kMinId = std::int64_t{1} << 40;
  static constexpr std::int64_t kIdLimit = std::int64_t{1} << 53;

  static std::string digest(const std::string& token);

 private:
  void fill(std::span<std::uint8_t> out);
  std::mutex mutex_;
  RandomSource random_;
};

}  // namespace corvane::server
