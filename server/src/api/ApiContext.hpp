#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "RouterOptions.hpp"
#include "api/FieldReader.hpp"
#include "core/LoginThrottle.hpp"
#include "core/PasswordHasher.hpp"
#include "core/Tokens.hpp"
#include "http/Request.hpp"
#include "storage/Storage.hpp"

namespace corvane::server {

// What a handler works with: the request, the storage (already inside the
// request's transaction), the moment the request is handled, and the
// service's shared helpers.
struct ApiContext {
  const Request& request;
  Storage& storage;
  std::chrono::system_clock::time_point now;
  Tokens& tokens;
  const PasswordHasher& hasher;
  LoginThrottle& throttle;
  const RouterOptions& options;

  [[nodiscard]] std::string nowStamp() const;

  // The body as the members of a JSON object (400 "invalid_json" otherwise).
  [[nodiscard]] FieldReader jsonBody() const;
  // The body as application/x-www-form-urlencoded fields (400 "invalid_form").
  [[nodiscard]] FieldReader formBody() const;
  // The query parameters.
  [[nodiscard]] FieldReader query() const;
};

// {"status":"success", ...members}
nlohmann::json success(nlohmann::json members = nlohmann::json::object());

}  // namespace corvane::server
