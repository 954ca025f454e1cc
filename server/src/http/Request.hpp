#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::server {

// One HTTP request as the router sees it: no socket, no threads. The HTTP
// front end fills it from the wire; tests and the client's virtual-time
// transport build it directly.
struct Request {
  std::string method;                        // "GET", "POST", ...
  std::string path;                          // "/api/v1/devices/get_config.php", without the query
  std::map<std::string, std::string> query;  // decoded query parameters
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;           // raw body bytes
  std::string remoteAddress;  // the peer's address, used by the login throttle

  // Case-insensitive header lookup; the first match wins.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;

  // Builds a request from a target such as
  // "/api/v1/devices/get_config.php?mac_device_id=3": the query is split off
  // and decoded. Returns nothing when the query is not valid form encoding.
  static std::optional<Request> fromTarget(std::string method, std::string_view target, std::string body = {},
                                           std::string contentType = {});
};

}  // namespace corvane::server
