#pragma once

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"

namespace corvane::server {

// The phone side, under /api/v1/mobile/ (JSON; every call but login carries
// "Authorization: Bearer <phone token>"). Documented with examples in
// server/README.md.
class MobileApi {
 public:
  static void addRoutes(RouteTable& routes, const RouterOptions& options);
};

}  // namespace corvane::server
