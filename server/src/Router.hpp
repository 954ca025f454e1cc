#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"
#include "core/Environment.hpp"
#include "core/HashSlots.hpp"
#include "core/LoginThrottle.hpp"
#include "core/PasswordHasher.hpp"
#include "core/RateLimiter.hpp"
#include "core/Tokens.hpp"
#include "http/Request.hpp"
#include "http/Response.hpp"
#include "storage/Storage.hpp"

namespace corvane::server {

// The whole service as a function: request in, response out. No socket and
// no thread of its own, so tests and the client's scenario tests call it
// directly on virtual time; the HTTP front end is a thin adapter around it.
//
// Every request runs in one storage transaction: a request that fails in
// any way (bad input, unknown id, storage error) leaves nothing behind and
// gets a JSON error object {"status":"error","error":code,"message":text}
// with an HTTP error status. handle() never throws.
//
// Thread-safe: the front end calls handle() from many threads at once.
// Reading requests run side by side; writing requests queue only for the
// storage's writer, and only for as long as their transaction lasts. Password
// hashing runs outside every transaction, so a login delays nobody else.
// `clock` and `random` are called from those threads too (the random source
// under a lock of the router's).
class Router {
 public:
  static constexpr const char* kApiPrefix = "/api/v1";

  Router(Storage& storage, WallClock clock, RandomSource random, RouterOptions options = {});
  // With a hasher of the caller's (tests use one that can be held up);
  // `options.passwordCost` is then unused.
  Router(Storage& storage, WallClock clock, RandomSource random, RouterOptions options,
         std::shared_ptr<const PasswordHasher> hasher);

  Response handle(const Request& request);

 private:
  Response dispatch(const Request& request);
  // Clears expired confirmation passwords and phone sessions, at most once
  // per housekeeping interval, in a short transaction of its own.
  void housekeep(std::chrono::system_clock::time_point now);
  void touchSession(const std::string& tokenDigest, std::chrono::system_clock::time_point now);

  Storage& storage_;
  WallClock clock_;
  RouterOptions options_;
  Tokens tokens_;
  std::shared_ptr<const PasswordHasher> hasher_;
  LoginThrottle throttle_;
  HashSlots hashSlots_;
  RateLimiter alertRate_;
  std::atomic<std::chrono::system_clock::rep> lastHousekeeping_{0};
  RouteTable routes_;
};

}  // namespace corvane::server
