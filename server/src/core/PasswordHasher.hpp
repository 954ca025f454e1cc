#pragma once

#include <cstddef>
#include <string>

namespace corvane::server {

// Argon2id password hashes through libsodium. The cost is a parameter
// because the interactive cost (64 MiB, a noticeable fraction of a second)
// would make every test that logs in slow; tests and the demo use `minimal`.
class PasswordHasher {
 public:
  struct Cost {
    unsigned long long opsLimit;
    std::size_t memLimit;
  };
  static Cost interactive();
  static Cost minimal();

  explicit PasswordHasher(Cost cost);

  // The encoded hash (algorithm, parameters, salt and digest in one string).
  [[nodiscard]] std::string hash(const std::string& password) const;
  [[nodiscard]] bool verify(const std::string& encodedHash, const std::string& password) const;

 private:
  Cost cost_;
};

}  // namespace corvane::server
