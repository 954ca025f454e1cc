#pragma once

#include <chrono>
#include <cstddef>

#include "core/LoginThrottle.hpp"
#include "core/PasswordHasher.hpp"

namespace corvane::server {

// The service's limits in one place, so tests can shrink them.
struct RouterOptions {
  PasswordHasher::Cost passwordCost = PasswordHasher::interactive();
  // Every JSON or form body; far above any real request.
  std::size_t maxBodyBytes = 64 * 1024;
  // The multipart alert upload, photo included.
  std::size_t maxAlertBodyBytes = 6 * 1024 * 1024;
  std::size_t maxAlertImageBytes = 5 * 1024 * 1024;
  std::chrono::seconds pairingCodeLifetime{10 * 60};
  // Failed logins: per account, and per client address (which also covers
  // one address guessing many accounts, and pairing-code guessing).
  LoginThrottle::Rule accountRule{5, std::chrono::minutes(15)};
  LoginThrottle::Rule addressRule{30, std::chrono::minutes(15)};
  // How much failure history the throttle keeps in memory.
  LoginThrottle::Limits throttleLimits{};
};

}  // namespace corvane::server
