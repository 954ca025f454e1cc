#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "http/FrontEndLimits.hpp"

namespace corvane::server {

// corvane-service --db FILE --listen HOST:PORT [--cert FILE --key FILE] [--threads N] [limits]
struct ServiceOptions {
  std::string databasePath;
  std::string host;
  int port = 0;
  std::optional<std::string> certificateFile;
  std::optional<std::string> privateKeyFile;
  std::size_t threads = 0;  // 0: four per core
  std::size_t ioThreads = 0;
  FrontEndLimits limits;
};

class CommandLine {
 public:
  // The options, or a message for the user.
  static std::variant<ServiceOptions, std::string> parse(const std::vector<std::string>& arguments);
  static std::string usage();
  // Plain HTTP is only allowed where nobody else can listen in: a numeric
  // loopback address, or "localhost" when every address it resolves to is one.
  static bool isLoopback(const std::string& host);
};

}  // namespace corvane::server
