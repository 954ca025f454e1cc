/*
 * Wraps libsodium's argon2id string hashing. The constructor initialises libsodium, hash encodes
 * the password at the chosen cost, and verify reads the parameters and salt back from the encoded
 * string, so hashes made at another cost still verify. decoyHash hashes random bytes once under
 * call_once.
 */
#include "core/PasswordHasher.hpp"

#include <sodium.h>

#include <stdexcept>

namespace corvane::server {

PasswordHasher::Cost PasswordHasher::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::minimal() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(Cost cost) : cost_(cost) {
  // sodium_init may be called more than once; only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string PasswordHasher::hash(const std::string& password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.opsLimit, cost_.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // The encoded result is NUL-terminated inside the crypto_pwhash_STRBYTES buffer, so it converts
  // directly to a std::string.
  return out;
}

bool PasswordHasher::verify(const std::string& encodedHash, const std::string& password) const {
  return crypto_pwhash_str_verify(encodedHash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace corvane::server

namespace corvane::server {

const std::string& PasswordHasher::decoyHash() const {
  std::call_once(decoyOnce_, [this] {
    std::uint8_t random[32];
    randombytes_buf(random, sizeof random);
    // The qualified call bypasses virtual dispatch, so an overriding hash in a subclass is not
    // used to make the decoy.
    decoy_ = PasswordHasher::hash(std::string(reinterpret_cast<const char*>(random), sizeof random));
  });
  return decoy_;
}

}  // namespace corvane::server
