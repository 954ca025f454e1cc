#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace corvane::server {

// Service timestamps: UTC, ISO 8601 with milliseconds
// ("2024-05-01T12:00:00.123Z"). Clients compare them only for equality, but
// the fixed width also makes them sort as text.
class Stamp {
 public:
  static std::string format(std::chrono::system_clock::time_point at);

  // A stamp for a new event that must differ from the previous one even
  // when the clock has not moved (two requests in the same millisecond, or
  // a virtual clock): one millisecond after `previous` when `now` is not
  // later than it.
  static std::string next(std::chrono::system_clock::time_point now, const std::optional<std::string>& previous);

  static std::optional<std::chrono::system_clock::time_point> parse(const std::string& text);
};

}  // namespace corvane::server
