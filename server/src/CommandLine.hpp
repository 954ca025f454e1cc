#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::server {

// corvane-service --db FILE --listen HOST:PORT [--cert FILE --key FILE] [--threads N]
struct ServiceOptions {
  std::string databasePath;
  std::string host;
  int port = 0;
  std::optional<std::string> certificateFile;
  std::optional<std::string> privateKeyFile;
  std::size_t threads = 32;
};

class CommandLine {
 public:
  // The options, or a message for the user.
  static std::variant<ServiceOptions, std::string> parse(const std::vector<std::string>& arguments);
  static std::string usage();
  // Plain HTTP is only allowed where nobody else can listen in.
  static bool isLoopback(const std::string& host);
};

}  // namespace corvane::server
