#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "Router.hpp"
#include "core/Environment.hpp"
#include "storage/SqliteStorage.hpp"

namespace corvane::server {

// The reference service inside another program (the desktop's demo, the
// client's tests): a fresh in-memory database behind a router, with the
// cheapest password hashing so accounts are made in microseconds. The
// companion phone's side of an account is driven through `call`.
class InProcessService {
 public:
  InProcessService(WallClock clock, RandomSource random);

  Router& router() { return router_; }
  Response handle(const Request& request) { return router_.handle(request); }

  // A JSON request to a path under /api/v1 ("/mobile/login"); the reply's
  // JSON, or a discarded value when the reply is not JSON.
  nlohmann::json call(const std::string& method, const std::string& path, const nlohmann::json& body,
                      const std::string& bearer = {});
  // The phone app's login: its bearer token, or empty when refused.
  std::string phoneLogin(const std::string& email, const std::string& password);

 private:
  SqliteStorage storage_{":memory:"};
  Router router_;
};

}  // namespace corvane::server
