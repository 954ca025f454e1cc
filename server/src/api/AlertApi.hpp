#pragma once

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"

namespace corvane::server {

// "/alerts/report_alert.php": the desktop's intrusion alerts, a multipart
// body with text fields and an optional JPEG. Status 200 means stored.
class AlertApi {
 public:
  static void addRoutes(RouteTable& routes, const RouterOptions& options);
};

}  // namespace corvane::server
