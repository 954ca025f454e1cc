#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace corvane::server {

// Argon2id password hashes through libsodium. The cost is a parameter
// because the interactive cost (64 MiB, a noticeable fraction of a second)
// would make every test that logs in slow; tests and the demo use `minimal`.
// Safe to use from many threads. The two operations are virtual so that
// tests can hold a login up inside the hash.
class PasswordHasher {
 public:
  struct Cost {
    unsigned long long opsLimit;
    std::size_t memLimit;
  };
  static Cost interactive();
  static Cost minimal();

  explicit PasswordHasher(Cost cost);
  virtual ~PasswordHasher() = default;
  PasswordHasher(const PasswordHasher&) = delete;
  PasswordHasher& operator=(const PasswordHasher&) = delete;

  // The encoded hash (algorithm, parameters, salt and digest in one string).
  [[nodiscard]] virtual std::string hash(const std::string& password) const;
  [[nodiscard]] virtual bool verify(const std::string& encodedHash, const std::string& password) const;

  // A hash of a password nobody knows, at this hasher's cost, made once: a
  // login for an unknown account is checked against it, so that it costs the
  // same time as a wrong password.
  [[nodiscard]] const std::string& decoyHash() const;

 private:
  Cost cost_;
  mutable std::once_flag decoyOnce_;
  mutable std::string decoy_;
};

}  // namespace corvane::server
