#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::server::testing {

// The desktop's alert body, byte for byte: text parts in a fixed order, the
// device id left out when it is 0, the photo as a file part, CRLF endings.
inline std::string desktopAlertBody(const std::string& boundary, std::int64_t userId, std::int64_t macId,
                             const std::string& type, const std::string& title, const std::string& message,
                             const std::optional<std::string>& jpeg) {
  std::string body;
  const auto field = [&](const std::string& name, const std::string& value) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    body += value + "\r\n";
  };
  field("user_id", std::to_string(userId));
  if (macId > 0) field("mac_device_id", std::to_string(macId));
  field("alert_type", type);
  field("title", title);
  field("message", message);
  if (jpeg) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"image\"; filename=\"alert.jpg\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += *jpeg;
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

}  // namespace corvane::server::testing
