#pragma once

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"

namespace corvane::server {

// What the desktop reports: lock status, RSSI with battery, CPU and hardware
// figures, its push token, and the outcome of capture, unlock and
// supervision requests.
class ReportApi {
 public:
  static void addRoutes(RouteTable& routes, const RouterOptions& options);
};

}  // namespace corvane::server
