#pragma once

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"
#include "core/Environment.hpp"
#include "core/LoginThrottle.hpp"
#include "core/PasswordHasher.hpp"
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
// Not thread-safe: one caller at a time (the front end serialises).
class Router {
 public:
  static constexpr const char* kApiPrefix = "/api/v1";

  Router(Storage& storage, WallClock clock, RandomSource random, RouterOptions options = {});

  Response handle(const Request& request);

 private:
  Response dispatch(const Request& request);

  Storage& storage_;
  WallClock clock_;
  RouterOptions options_;
  Tokens tokens_;
  PasswordHasher hasher_;
  LoginThrottle throttle_;
  RouteTable routes_;
};

}  // namespace corvane::server
