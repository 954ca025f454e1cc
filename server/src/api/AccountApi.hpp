#pragma once

#include <string>

#include "RouterOptions.hpp"
#include "api/ApiError.hpp"
#include "api/RouteTable.hpp"

namespace corvane::server {

// Accounts: "/login.php" and "/register.php" (form bodies) and
// "/devices/redeem_pairing_code.php" (JSON).
class AccountApi {
 public:
  static void addRoutes(RouteTable& routes, const RouterOptions& options);

  // Checks an e-mail and password under the login throttle; the phone login
  // uses it too. Throws ApiError 401 or 429. Called with no transaction
  // open (from a Transactions::Own handler): it reads the account in a short
  // transaction of its own and hashes with none open.
  static UserRecord authenticate(ApiContext& context, const std::string& email, const std::string& password);
  static ApiError invalidCredentials();

  static constexpr std::size_t kMaxEmailBytes = 254;
  static constexpr std::size_t kMaxPasswordBytes = 1024;
};

}  // namespace corvane::server
