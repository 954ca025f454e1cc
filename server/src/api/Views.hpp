#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "storage/Records.hpp"

namespace corvane::server {

// JSON renderings of stored records. Members the service does not know are
// left out rather than sent as null: the desktop reads a missing member as
// its documented default.
class Views {
 public:
  // The "config" object of get_config.php.
  static nlohmann::json config(const MacDeviceRecord& mac, const std::optional<std::string>& pairedUuid);
  // One element of "mobile_devices".
  static nlohmann::json mobile(const MobileDeviceRecord& mobile);
  // A desktop as the phone sees it; the shared secret only for the phone it
  // is paired with.
  static nlohmann::json desktop(const MacDeviceRecord& mac, std::optional<std::int64_t> viewingPhone);
  static nlohmann::json alert(const AlertRecord& alert);
  static nlohmann::json requestResult(const RequestResultRecord& result);
  static nlohmann::json user(const UserRecord& user);
};

}  // namespace corvane::server
