#pragma once

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"

namespace corvane::server {

// The account's phones and the desktop's trusted Wi-Fi networks:
// list_mobiles, set_paired_mobile, delete_mobile, list/add/delete_trusted_network.
class PhoneListApi {
 public:
  static void addRoutes(RouteTable& routes, const RouterOptions& options);
};

}  // namespace corvane::server
