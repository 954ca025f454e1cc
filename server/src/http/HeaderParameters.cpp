/*
 * Parses a header value into ';'-separated segments while ignoring ';' inside quoted strings. The
 * first segment, trimmed and lower-cased, becomes the token. Each later segment that contains '='
 * becomes a name/value pair, with the name lower-cased and the value unquoted.
 */
#include "http/HeaderParameters.hpp"

#include <algorithm>
#include <cctype>

namespace corvane::server {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Reads up to the next ';' that is not inside a quoted string.
std::string_view nextSegment(std::string_view& rest) {
  bool quoted = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // Inside quotes, a backslash skips the next character, so an escaped quote neither ends the
    // string nor lets a following ';' split it.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      auto segment = rest.substr(0, i);
      rest.remove_prefix(i + 1);
      return segment;
    }
  }
  auto segment = rest;
  rest = {};
  return segment;
}

std::string unquote(std::string_view value) {
  // Values that are not wrapped in a pair of quotes are returned exactly as they stand.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    // An escape is dropped only when a character other than the closing quote follows it; in
    // `"a\"` the backslash is kept.
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

}  // namespace

HeaderParameters HeaderParameters::parse(std::string_view value) {
  HeaderParameters result;
  result.token = lower(trim(nextSegment(value)));
  while (!value.empty()) {
    const auto segment = trim(nextSegment(value));
    const auto eq = segment.find('=');
    // Segments without '=' are ignored.
    if (eq == std::string_view::npos) continue;
    // std::map::emplace leaves an existing entry alone, so the first value of a repeated name
    // wins.
    result.parameters.emplace(lower(trim(segment.substr(0, eq))), unquote(trim(segment.substr(eq + 1))));
  }
  return result;
}

}  // namespace corvane::server
