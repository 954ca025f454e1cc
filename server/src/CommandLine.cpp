#include "CommandLine.hpp"

#include <charconv>

namespace corvane::server {
namespace {

std::optional<int> parseNumber(const std::string& text, int min, int max) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// "127.0.0.1:8080", "[::1]:8080", "localhost:0"
bool parseListen(const std::string& text, ServiceOptions& options) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  const auto port = parseNumber(text.substr(colon + 1), 0, 65535);
  if (!port || host.empty()) return false;
  options.host = host;
  options.port = *port;
  return true;
}

}  // namespace

std::string CommandLine::usage() {
  return "usage: corvane-service --db FILE --listen HOST:PORT [--cert FILE --key FILE] [--threads N]\n"
         "  --db FILE          SQLite database (created if missing; :memory: for a throw-away one)\n"
         "  --listen HOST:PORT address to listen on; port 0 picks a free port\n"
         "  --cert/--key FILE  serve HTTPS with this certificate chain and private key (PEM)\n"
         "                     (without them only a loopback address is accepted)\n"
         "  --threads N        connection threads (default 32)\n";
}

bool CommandLine::isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::variant<ServiceOptions, std::string> CommandLine::parse(const std::vector<std::string>& arguments) {
  ServiceOptions options;
  bool haveListen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const auto& name = arguments[i];
    if (name == "--help" || name == "-h") return usage();
    if (i + 1 >= arguments.size()) return "corvane-service: " + name + " needs a value\n" + usage();
    const auto& value = arguments[++i];
    if (name == "--db") {
      options.databasePath = value;
    } else if (name == "--listen") {
      if (!parseListen(value, options)) return "corvane-service: --listen wants HOST:PORT, not " + value + "\n";
      haveListen = true;
    } else if (name == "--cert") {
      options.certificateFile = value;
    } else if (name == "--key") {
      options.privateKeyFile = value;
    } else if (name == "--threads") {
      const auto threads = parseNumber(value, 1, 1024);
      if (!threads) return "corvane-service: --threads wants a number from 1 to 1024\n";
      options.threads = static_cast<std::size_t>(*threads);
    } else {
      return "corvane-service: unknown option " + name + "\n" + usage();
    }
  }
  if (options.databasePath.empty() || !haveListen) return "corvane-service: --db and --listen are required\n" + usage();
  if (options.certificateFile.has_value() != options.privateKeyFile.has_value()) {
    return "corvane-service: --cert and --key go together\n";
  }
  if (!options.certificateFile && !isLoopback(options.host)) {
    return "corvane-service: refusing plain HTTP on " + options.host +
           ": passwords and tokens would cross the network unencrypted; give --cert and --key, "
           "or listen on 127.0.0.1\n";
  }
  return options;
}

}  // namespace corvane::server
