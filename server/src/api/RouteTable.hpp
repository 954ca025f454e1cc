#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "api/ApiContext.hpp"
#include "http/Response.hpp"

namespace corvane::server {

// Endpoints by path (relative to /api/v1) and method. Each API family adds
// its own routes; the router looks them up.
class RouteTable {
 public:
  using Handler = std::function<Response(ApiContext&)>;
  // Most handlers answer a JSON object with status 200.
  using JsonHandler = std::function<nlohmann::json(ApiContext&)>;

  // Who opens the request's transaction. ByMethod: the router, reading
  // for GET and writing otherwise. Own: the handler, with
  // ApiContext::inTransaction, for handlers that do slow work (password
  // hashing) which must not run while a transaction holds a lock.
  // Telemetry: as ByMethod, but the write only holds the latest figures of a
  // report the desktop repeats within seconds, so it need not survive power
  // loss and skips the disk flush.
  enum class Transactions { ByMethod, Own, Telemetry };

  struct Route {
    Handler handler;
    std::size_t maxBodyBytes;
    Transactions transactions;
  };

  void add(const std::string& method, const std::string& path, Handler handler, std::size_t maxBodyBytes,
           Transactions transactions = Transactions::ByMethod);
  void addJson(const std::string& method, const std::string& path, JsonHandler handler, std::size_t maxBodyBytes,
               Transactions transactions = Transactions::ByMethod);

  // Nothing when the path is unknown; `pathKnown` tells a known path
  // asked with the wrong method apart.
  const Route* find(std::string_view method, std::string_view path, bool& pathKnown) const;

 private:
  std::map<std::string, std::map<std::string, Route, std::less<>>, std::less<>> routes_;  // path -> method -> route
};

}  // namespace corvane::server
