#pragma once

#include <string>

#include "RouterOptions.hpp"
#include "api/RouteTable.hpp"

namespace corvane::server {

// The desktop's record: "devices/register_mac.php", "devices/get_config.php"
// and "devices/update_config.php".
class DeviceApi {
 public:
  static void addRoutes(RouteTable& routes, const RouterOptions& options);

  // Applies the settings members of `fields` to `mac` (the two thresholds,
  // which must come together, and the three flags). Returns false when the
  // body carries none of them. Thresholds get a new thresholds_updated_at.
  static bool applySettings(ApiContext& context, MacDeviceRecord& mac, const FieldReader& fields,
                            const std::string& updatedBy);

  // Confirmation passwords typed on the phone live only until the desktop
  // reports the request's result, and at most `confirmationLifetime` after
  // the request; the housekeeping clears them from storage, this keeps one
  // that has not been cleared yet from being sent.
  static void dropStaleConfirmations(const ApiContext& context, MacDeviceRecord& mac);

  // Issues a fresh 32-byte shared secret when the desktop is paired with a
  // phone other than the one it had a secret for.
  static void pair(ApiContext& context, MacDeviceRecord& mac, std::int64_t mobileDeviceId);
};

}  // namespace corvane::server
