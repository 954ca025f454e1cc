#pragma once

#include <chrono>
#include <cstddef>

#include "core/LoginThrottle.hpp"
#include "core/PasswordHasher.hpp"
#include "core/RateLimiter.hpp"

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
  // Failed logins. Per account and address: three free guesses, then a
  // wait that doubles with every further failure (1 s, 2 s, 4 s, ... up to
  // 15 minutes). Per account, from every address together: a ceiling far
  // above what the owner could type, which refuses only addresses that have
  // failed on this account themselves. Per address, across accounts: enough
  // for many people behind one NAT, too few for guessing across accounts.
  LoginThrottle::Rule loginRule{3, std::chrono::hours(24), std::chrono::seconds(1), std::chrono::minutes(15)};
  LoginThrottle::Rule accountCeiling{100, std::chrono::minutes(15)};
  LoginThrottle::Rule addressRule{300, std::chrono::minutes(15)};
  // Pairing-code guesses per address.
  LoginThrottle::Rule pairingCodeRule{30, std::chrono::minutes(15)};
  // New accounts per address (every attempt counts).
  LoginThrottle::Rule registerRule{10, std::chrono::hours(1)};
  // Distinct unknown user, desktop or phone ids an address may name; past
  // that every request naming an id from there is refused until the window
  // passes. The same id again does not count (a desktop whose record is
  // gone keeps polling it).
  LoginThrottle::Rule unknownIdRule{20, std::chrono::minutes(15)};
  // Password hashes running at once; 0 = as many as fit in 512 MiB at
  // `passwordCost`.
  std::size_t maxConcurrentHashes = 0;

  // Phone sessions expire after this long unused.
  std::chrono::seconds phoneSessionLifetime{std::chrono::hours(24 * 90)};
  // A session's last use is written at most this often.
  std::chrono::seconds phoneSessionTouchInterval{std::chrono::hours(1)};
  // Confirmation passwords typed on the phone are dropped this long after
  // the request at the latest.
  std::chrono::seconds confirmationLifetime{std::chrono::minutes(2)};
  // How often expired confirmations and sessions are cleared out.
  std::chrono::seconds housekeepingInterval{std::chrono::seconds(10)};

  // Intrusion alerts: per desktop a burst of 10, then one a minute; per
  // account at most this many alerts and bytes, the oldest dropped first.
  RateLimiter::Rule alertRate{10, std::chrono::minutes(1)};
  std::size_t alertQuotaCount = 1000;
  std::size_t alertQuotaBytes = std::size_t{256} * 1024 * 1024;

  // How much failure history the throttle keeps in memory.
  LoginThrottle::Limits throttleLimits{};
};

}  // namespace corvane::server
