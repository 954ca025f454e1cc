/*
 * Turns the service's argument list into ServiceOptions, or into a message for the user. parse
 * walks the arguments as name and value pairs. Numeric options go through a static table of
 * setters, each of which checks a range before writing a ServiceOptions or FrontEndLimits member;
 * --db, --listen, --cert and --key are handled inline. After the loop, parse requires --db and
 * --listen, insists that --cert and --key come together, and without a certificate accepts only a
 * host that isLoopback confirms through getaddrinfo. Help is returned as a message too; it is the
 * usage text, which begins with "usage:".
 */
#include "CommandLine.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>

namespace corvane::server {
namespace {

// Accepts only a whole decimal number within [min, max]. from_chars must consume every character,
// so "12x", " 12", "+12" and "" are all refused, as is a value outside long's range.
std::optional<long> parseNumber(std::string_view text, long min, long max) {
  long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) return std::nullopt;
  return value;
}

// "10" (seconds) or "250ms"; from 1 ms to a day.
std::optional<std::chrono::milliseconds> parseDuration(std::string_view text) {
  // The size > 2 test stops "ms" on its own from becoming an empty count; "250ms" becomes "250"
  // with a unit of 1.
  const bool millis = text.size() > 2 && text.substr(text.size() - 2) == "ms";
  if (millis) text.remove_suffix(2);
  const long unit = millis ? 1 : 1000;
  // The upper bound is one day in the chosen unit: 86400000 for milliseconds and 86400 for
  // seconds. The product below therefore never exceeds 86400000 ms.
  const auto value = parseNumber(text, 1, 24L * 3600 * 1000 / unit);
  if (!value) return std::nullopt;
  return std::chrono::milliseconds(*value * unit);
}

// "127.0.0.1:8080", "[::1]:8080", "localhost:0"
bool parseListen(const std::string& text, ServiceOptions& options) {
  // Splitting at the last colon leaves an IPv6 host's own colons in place: "[::1]:8080" gives
  // "[::1]" and then "::1". A colon at position 0, as in ":8080", leaves no host.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    // A leading '[' needs a trailing ']', so "[::1" is refused. "[]" strips to an empty host and
    // fails the check below.
    if (host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  // Port 0 is accepted, which lets the front end pick a free port; 65536 and non-digit text are
  // refused.
  const auto port = parseNumber(text.substr(colon + 1), 0, 65535);
  if (!port || host.empty()) return false;
  options.host = host;
  options.port = static_cast<int>(*port);
  return true;
}

bool isLoopbackAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4-mapped IPv6 address keeps its IPv4 part in bytes 12 to 15, so byte 12 is the first
    // octet.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

// Every address `host` stands for is loopback. Names other than localhost
// are not looked up: that would ask a name server, whose answer is not ours
// to trust.
bool resolvesToLoopbackOnly(const std::string& host, bool numericOnly) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With AI_NUMERICHOST, getaddrinfo fails on any name instead of looking it up, so the first pass
  // in isLoopback asks no resolver.
  hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  // An empty result counts as not loopback. A single non-loopback entry makes the whole answer
  // false.
  bool loopback = found != nullptr;
  for (auto* entry = found; entry; entry = entry->ai_next) loopback = loopback && isLoopbackAddress(entry->ai_addr);
  freeaddrinfo(found);
  return loopback;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  // The four-iterator form of equal also compares lengths, so "localhos" does not match. Each char
  // goes through unsigned char so tolower gets a value in its defined range.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

using Setter = std::function<bool(const std::string& value, ServiceOptions& options)>;

// The setter stores through the member pointer only when the number is in range. It reports
// success so that parse can name the expected form.
Setter count(std::size_t ServiceOptions::*member, long min, long max) {
  return [=](const std::string& value, ServiceOptions& options) {
    const auto number = parseNumber(value, min, max);
    if (number) options.*member = static_cast<std::size_t>(*number);
    return number.has_value();
  };
}

// Same as count, but writes into options.limits.
Setter limit(std::size_t FrontEndLimits::*member, long min, long max) {
  return [=](const std::string& value, ServiceOptions& options) {
    const auto number = parseNumber(value, min, max);
    if (number) options.limits.*member = static_cast<std::size_t>(*number);
    return number.has_value();
  };
}

// Accepts the same duration forms as parseDuration and writes into options.limits.
Setter duration(std::chrono::milliseconds FrontEndLimits::*member) {
  return [=](const std::string& value, ServiceOptions& options) {
    const auto parsed = parseDuration(value);
    if (parsed) options.limits.*member = *parsed;
    return parsed.has_value();
  };
}

// The options that take a number, with what the user is told when it is wrong.
const std::map<std::string, std::pair<Setter, std::string>>& numericOptions() {
  // Built once on first use. Each message completes the sentence "NAME wants ..., not VALUE".
  static const std::map<std::string, std::pair<Setter, std::string>> options = {
      {"--threads", {count(&ServiceOptions::threads, 1, 1024), "a number from 1 to 1024"}},
      {"--io-threads", {count(&ServiceOptions::ioThreads, 1, 64), "a number from 1 to 64"}},
      {"--max-connections", {limit(&FrontEndLimits::maxConnections, 1, 1000000), "a number from 1 to 1000000"}},
      {"--max-connections-per-address",
       {limit(&FrontEndLimits::maxConnectionsPerAddress, 1, 1000000), "a number from 1 to 1000000"}},
      {"--head-timeout", {duration(&FrontEndLimits::headTimeout), "seconds, or milliseconds as 250ms"}},
      {"--body-timeout", {duration(&FrontEndLimits::bodyTimeout), "seconds, or milliseconds as 250ms"}},
      {"--idle-timeout", {duration(&FrontEndLimits::idleTimeout), "seconds, or milliseconds as 250ms"}},
  };
  return options;
}

}  // namespace

std::string CommandLine::usage() {
  return "usage: corvane-service --db FILE --listen HOST:PORT [--cert FILE --key FILE] "
         "[options]\n"
         "  --db FILE          SQLite database (created if missing; :memory: for a throw-away "
         "one)\n"
         "  --listen HOST:PORT address to listen on; port 0 picks a free port\n"
         "  --cert/--key FILE  serve HTTPS with this certificate chain and private key (PEM)\n"
         "                     (without them only a loopback address is accepted)\n"
         "  --threads N        threads that handle requests (default: four per core)\n"
         "  --io-threads N     threads that read and write connections (default: one per core)\n"
         "  --max-connections N              open connections in all (default 16384)\n"
         "  --max-connections-per-address N  open connections from one address (default 64)\n"
         "  --head-timeout T   a request's head must arrive within T (default 10; 250ms for "
         "milliseconds)\n"
         "  --body-timeout T   its body within T after the head (default 60)\n"
         "  --idle-timeout T   a kept-alive connection without a request closes after T (default "
         "60)\n";
}

// Numeric text is tested without any lookup. Only the name localhost, in any letter case, goes
// through a real lookup.
bool CommandLine::isLoopback(const std::string& host) {
  if (resolvesToLoopbackOnly(host, true)) return true;
  return equalsIgnoreCase(host, "localhost") && resolvesToLoopbackOnly(host, false);
}

std::variant<ServiceOptions, std::string> CommandLine::parse(const std::vector<std::string>& arguments) {
  ServiceOptions options;
  bool haveListen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const auto& name = arguments[i];
    // Help ends parsing as soon as it is reached, but any error in an earlier option is reported
    // first.
    if (name == "--help" || name == "-h") return usage();
    // Every other name takes the next argument as its value, even one that looks like an option:
    // "--db --listen" sets the database path to "--listen".
    if (i + 1 >= arguments.size()) return "corvane-service: " + name + " needs a value\n" + usage();
    const auto& value = arguments[++i];
    const auto numeric = numericOptions().find(name);
    // When an option is repeated, each occurrence is applied, so the last one wins.
    if (numeric != numericOptions().end()) {
      const auto& [set, expected] = numeric->second;
      if (!set(value, options)) return "corvane-service: " + name + " wants " + expected + ", not " + value + "\n";
    } else if (name == "--db") {
      options.databasePath = value;
    } else if (name == "--listen") {
      if (!parseListen(value, options)) return "corvane-service: --listen wants HOST:PORT, not " + value + "\n";
      haveListen = true;
    } else if (name == "--cert") {
      options.certificateFile = value;
    } else if (name == "--key") {
      options.privateKeyFile = value;
    } else {
      return "corvane-service: unknown option " + name + "\n" + usage();
    }
  }
  // The required options are checked only after the loop because they may come in any order.
  if (options.databasePath.empty() || !haveListen) return "corvane-service: --db and --listen are required\n" + usage();
  if (options.certificateFile.has_value() != options.privateKeyFile.has_value()) {
    return "corvane-service: --cert and --key go together\n";
  }
  // A certificate lifts the loopback rule; with one, any host is accepted.
  if (!options.certificateFile && !isLoopback(options.host)) {
    return "corvane-service: refusing plain HTTP on " + options.host +
           ": passwords and tokens would cross the network unencrypted; give --cert and --key, "
           "or listen on 127.0.0.1\n";
  }
  return options;
}

}  // namespace corvane::server
