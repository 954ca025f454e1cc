#pragma once

#include <functional>
#include <map>
#include <string>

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

  struct Route {
    Handler handler;
    std::size_t maxBodyBytes;
  };

  void add(const std::string& method, const std::string& path, Handler handler, std::size_t maxBodyBytes);
  void addJson(const std::string& method, const std::string& path, JsonHandler handler, std::size_t maxBodyBytes);

  // Nothing when the path is unknown; `pathKnown` tells a known path
  // asked with the wrong method apart.
  const Route* find(const std::string& method, const std::string& path, bool& pathKnown) const;

 private:
  std::map<std::string, std::map<std::string, Route>> routes_;  // path -> method -> route
};

}  // namespace corvane::server
